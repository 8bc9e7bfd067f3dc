#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QTranslator;

// "languageFixture" in every scene test: the texts of one of the program's
// languages over the English ones, for the scenes made from then on.
class LanguageFixture final : public QObject
{
    Q_OBJECT

public:
    explicit LanguageFixture(QObject* parent = nullptr);
    ~LanguageFixture() override;

    // The fonts the program adds at start, and only those, so that the texts
    // take the widths they have in the program; before the first scene is
    // made (text drawn in a font before it is added keeps stale glyphs).
    static bool addProgramFonts();

    // The texts of a language ("de_DE"); an empty name goes back to English.
    // False when the language does not load.
    Q_INVOKABLE bool useLanguage(const QString& locale);
    // The seven languages of the program.
    Q_INVOKABLE QStringList languages() const;
    // Every text of L10n in the language in use, placeholders and all.
    Q_INVOKABLE QStringList interfaceTexts() const;

private:
    std::unique_ptr<QTranslator> m_language;
};
