/*
 * Installs the framework's own translation catalogues, the "qtbase" and "qt" ones, for a locale
 * from one folder. catalogue picks one file per prefix. use drops the previous set, orders the
 * picks and installs each one that loads. The installed translators stay owned in m_installed
 * until clear or the destructor removes them from the application, so each call to use replaces
 * the whole set.
 */
#include "frameworktranslations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <algorithm>
#include <utility>

// An empty folder means the framework's own installed translations path.
FrameworkTranslations::FrameworkTranslations(QString folder)
    : m_folder(folder.isEmpty() ? QLibraryInfo::location(QLibraryInfo::TranslationsPath) : std::move(folder))
{
}

FrameworkTranslations::~FrameworkTranslations()
{
    // Each translator is taken out of the application before its unique_ptr deletes it, so the
    // application is never left holding a deleted translator.
    clear();
}

void FrameworkTranslations::clear()
{
    for (const std::unique_ptr<QTranslator>& translator : m_installed)
        QCoreApplication::removeTranslator(translator.get());
    m_installed.clear();
}

QStringList FrameworkTranslations::installedFiles() const
{
    QStringList files;
    // The paths of the files the loaded translators read, in install order.
    for (const std::unique_ptr<QTranslator>& translator : m_installed)
        files << translator->filePath();
    return files;
}

FrameworkTranslations::Catalogue FrameworkTranslations::catalogue(const QString& prefix, const QString& locale) const
{
    const QDir folder(m_folder);
    // Worked example: locale "de_AT" gives language "de". The checks then try qtbase_de_AT.qm,
    // then qtbase_de.qm, then the first qtbase_de_*.qm by name, such as qtbase_de_CH.qm.
    const QString language = locale.section(QLatin1Char('_'), 0, 0);
    const QString name = prefix + QLatin1Char('_');
    if (QFileInfo(folder.filePath(name + locale + QStringLiteral(".qm"))).isFile())
        return {name + locale, Country::Own};
    if (QFileInfo(folder.filePath(name + language + QStringLiteral(".qm"))).isFile())
        return {name + language, Country::Own};
    // Another country's, the first by name, so that every machine makes the
    // same choice.
    const QStringList others =
        folder.entryList({name + language + QStringLiteral("_*.qm")}, QDir::Files | QDir::Readable, QDir::Name);
    // No file exists for the language at all: the catalogue has an empty name, which use skips.
    if (others.isEmpty())
        return {};
    // completeBaseName drops ".qm", so this name loads the same way as the two names above.
    return {QFileInfo(others.first()).completeBaseName(), Country::Other};
}

QStringList FrameworkTranslations::use(const QString& locale)
{
    clear();
    // The framework's texts are English already (its English catalogues are
    // empty).
    if (QLocale(locale).language() == QLocale::English) {
        qDebug().noquote().nospace() << "INFO: " << "Framework translations for " << locale << ": none needed";
        return {};
    }
    std::vector<Catalogue> catalogues{catalogue(QStringLiteral("qtbase"), locale),
                                      catalogue(QStringLiteral("qt"), locale)};
    // The application asks the catalogue installed last first: another
    // country's goes in first, to give only the texts the language's own
    // catalogue lacks.
    std::stable_sort(catalogues.begin(), catalogues.end(),
                     [](const Catalogue& a, const Catalogue& b) { return a.country < b.country; });
    for (const Catalogue& catalogue : catalogues) {
        if (catalogue.name.isEmpty())
            continue;
        // Loaded by name in the folder: an all-in-one catalogue loads the
        // module catalogues it names from there.
        auto translator = std::make_unique<QTranslator>();
        // A failed load or install skips only this catalogue; the others are still tried.
        if (!translator->load(catalogue.name, m_folder) || !QCoreApplication::installTranslator(translator.get())) {
            qDebug().noquote().nospace() << "WARNING: " << "The framework translation " << catalogue.name << " in "
                                         << m_folder << " could not be loaded";
            continue;
        }
        m_installed.push_back(std::move(translator));
    }
    const QStringList installed = installedFiles();
    if (installed.isEmpty()) {
        qDebug().noquote().nospace() << "WARNING: " << "No framework translation for " << locale << " in "
                                     << m_folder << ": the framework's dialogs keep their English texts";
    } else {
        qDebug().noquote().nospace() << "INFO: " << "Framework translations for " << locale << ": "
                                     << installed.join(QStringLiteral(", "));
    }
    // Empty for English and when no catalogue could be installed.
    return installed;
}
