/*
 * Switches the translation the scenes show: useLanguage() removes the translator installed before,
 * then loads and installs one from the resources' localizations folder, and the destructor returns
 * to English through the same call. addProgramFonts() registers the program's fonts, and
 * interfaceTexts() reads the string properties L10n declares, in the language in use.
 */
#include "languagefixture.h"

#include "l10n.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QMetaProperty>
#include <QStringList>
#include <QTranslator>

bool LanguageFixture::addProgramFonts()
{
    static const char* const programFonts[] = {
        ":/fonts/JosefinSans-Regular.ttf", ":/fonts/JosefinSans-Bold.ttf",    ":/fonts/JosefinSans-Light.ttf",
        ":/fonts/JosefinSans-SemiBold.ttf", ":/fonts/JosefinSans-Thin.ttf",   ":/fonts/Montserrat-Regular.otf",
        ":/fonts/Montserrat-Bold.otf",      ":/fonts/Montserrat-Light.otf",   ":/fonts/Montserrat-SemiBold.otf",
        ":/fonts/Montserrat-Thin.otf",
    };
    bool ok = true;
    for (const char* font : programFonts)
        ok = QFontDatabase::addApplicationFont(QString::fromLatin1(font)) >= 0 && ok;
    return ok;
}

LanguageFixture::LanguageFixture(QObject* parent) : QObject(parent) {}

LanguageFixture::~LanguageFixture()
{
    useLanguage(QString());
}

bool LanguageFixture::useLanguage(const QString& locale)
{
    if (m_language) {
        QCoreApplication::removeTranslator(m_language.get());
        m_language.reset();
    }
    if (locale.isEmpty())
        return true;
    auto language = std::make_unique<QTranslator>();
    // On failure the earlier translator has already been removed, so the texts are English from
    // then on.
    if (!language->load(QStringLiteral(":/localizations/") + locale) || !QCoreApplication::installTranslator(language.get()))
        return false;
    m_language = std::move(language);
    return true;
}

QStringList LanguageFixture::languages() const
{
    return {QStringLiteral("de_DE"), QStringLiteral("en_US"), QStringLiteral("es_ES"), QStringLiteral("fr_FR"),
            QStringLiteral("it_IT"), QStringLiteral("pt_PT"), QStringLiteral("ru_RU")};
}

QStringList LanguageFixture::interfaceTexts() const
{
    QStringList texts;
    const L10n l10n;
    const QMetaObject* meta = l10n.metaObject();
    // Starting at propertyOffset skips inherited properties such as objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QVariant value = meta->property(i).read(&l10n);
        // Only string properties are read.
        if (value.type() == QVariant::String)
            texts << value.toString();
    }
    return texts;
}
