#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTranslator;

// The framework's own texts (the file dialog's labels, the standard buttons)
// in the program's language, from the catalogues Qt's translations package
// puts into the framework's translations folder: "qtbase_<language>" and the
// older all-in-one "qt_<language>". A language the package has no catalogue
// of in the country given takes the language's own, then another country's
// (Portuguese of Portugal: the package's "qt_pt_PT" covers the older texts,
// its Brazilian "qtbase_pt_BR" the others). Without the package the framework
// speaks English and the program goes on.
class FrameworkTranslations final
{
public:
    // Catalogues from the framework's translations folder (empty), or from
    // the folder given.
    explicit FrameworkTranslations(QString folder = QString());
    // The installed catalogues leave the application.
    ~FrameworkTranslations();

    FrameworkTranslations(const FrameworkTranslations&) = delete;
    FrameworkTranslations& operator=(const FrameworkTranslations&) = delete;

    // Installs the catalogues of the locale ("de_DE") in place of the ones
    // installed before; answers the files it installed.
    QStringList use(const QString& locale);
    // Removes every catalogue installed.
    void clear();

    QStringList installedFiles() const;

private:
    enum class Country { None, Other, Own };
    struct Catalogue
    {
        QString name; // the file's name without ".qm"; empty: none
        Country country = Country::None;
    };

    // The catalogue of that prefix for the locale: the locale's, else the
    // language's, else another country's of the language.
    Catalogue catalogue(const QString& prefix, const QString& locale) const;

    QString m_folder;
    std::vector<std::unique_ptr<QTranslator>> m_installed;
};
