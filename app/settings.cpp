#include "settings.h"

#include "logger.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QQmlEngine>

#include <algorithm>

namespace {

const int MinSimultaneousDownloads = 1;
const int MaxSimultaneousDownloads = 5;
const int DefaultSimultaneousDownloads = 3;
const char* const FallbackLocale = "en_US";

QString& systemLocaleOverride()
{
    static QString name;
    return name;
}

// A stored limit outside 1..5, or no number at all, would otherwise let no
// download start (0) or flood the store with requests.
int clampedDownloadLimit(const QVariant& stored)
{
    bool isNumber = false;
    const int value = stored.toInt(&isNumber);
    if (!isNumber)
        return DefaultSimultaneousDownloads;
    return qBound(MinSimultaneousDownloads, value, MaxSimultaneousDownloads);
}

// The C0 and C1 controls, and the characters that break a line or turn the
// direction of the text after them.
bool isControlCharacter(QChar c)
{
    const ushort u = c.unicode();
    return c.category() == QChar::Other_Control || (u >= 0x2028 && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
}

// A folder the settings file names: relative, it would lie wherever the
// program was started from; a resource path is no folder on disk; control
// characters have no place in the names of folders the program makes.
bool isUsableLibraryDirectory(const QString& dir)
{
    return QDir::isAbsolutePath(dir) && !dir.startsWith(QLatin1Char(':'))
           && std::none_of(dir.begin(), dir.end(), isControlCharacter);
}

Settings::UpdateBookPolicy toUpdateBookPolicy(int value)
{
    switch (value) {
    case Settings::RenameOldFiles:
        return Settings::RenameOldFiles;
    case Settings::ReplaceOldFiles:
        return Settings::ReplaceOldFiles;
    default:
        return Settings::AskEachTime;
    }
}

} // namespace

Settings::Settings(QObject* parent)
    : QObject(parent)
{
    load();
    m_startLocale = m_locale;
    setCheckUpdateOnStart(true);
}

Settings::~Settings() = default;

void Settings::declareQML()
{
    qmlRegisterUncreatableType<Settings>("SettingsData", 1, 0, "Settings", QStringLiteral("Cannot create uncreatable"));
}

QStringList Settings::supportedLocales()
{
    return {QStringLiteral("en_US"), QStringLiteral("de_DE"), QStringLiteral("es_ES"), QStringLiteral("fr_FR"),
            QStringLiteral("it_IT"), QStringLiteral("ru_RU"), QStringLiteral("pt_PT")};
}

bool Settings::hasTranslation(const QString& locale)
{
    if (supportedLocales().contains(locale))
        return true;
    // Translations beyond the built-in list are the files the language list offers.
    const QString file = QStringLiteral(":/localizations/") + locale;
    return !locale.isEmpty() && (QFileInfo::exists(file + QStringLiteral(".qm")) || QFileInfo::exists(file));
}

QString Settings::systemLocaleName()
{
    const QString& name = systemLocaleOverride();
    return name.isEmpty() ? QLocale::system().name() : name;
}

void Settings::setSystemLocaleNameForTesting(const QString& name)
{
    systemLocaleOverride() = name;
}

void Settings::load()
{
    QSettings store;
    const QString defaultLibraryDirectory =
        QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        + QDir::separator() + QCoreApplication::applicationName();

    m_simultaneousDownloads =
        clampedDownloadLimit(store.value(QStringLiteral("simultaneousDownloads"), DefaultSimultaneousDownloads));
    m_checkUpdateOnStart = store.value(QStringLiteral("checkUpdateOnStart"), true).toBool();
    const QString storedLibraryDirectory =
        store.value(QStringLiteral("libraryDirectory"), defaultLibraryDirectory).toString();
    m_libraryDirectory =
        isUsableLibraryDirectory(storedLibraryDirectory) ? storedLibraryDirectory : defaultLibraryDirectory;
    if (m_libraryDirectory != storedLibraryDirectory) {
        // Said once the event loop runs: at start the settings are read
        // before the day's log takes lines.
        QTimer::singleShot(0, this, [storedLibraryDirectory, defaultLibraryDirectory] {
            qDebug().nospace() << "WARNING: " << "Settings: The library folder " << storedLibraryDirectory
                               << " is not an absolute path or holds control characters; the default is used: "
                               << defaultLibraryDirectory;
        });
    }
    m_updateBookPolicy = toUpdateBookPolicy(store.value(QStringLiteral("updateBookPolicy"), AskEachTime).toInt());
    m_showThumbnails = store.value(QStringLiteral("showThumbnails"), true).toBool();
    m_loggingEnabled = store.value(QStringLiteral("loggingEnabled"), true).toBool();
    m_deletePermanently = store.value(QStringLiteral("deletePermanently"), true).toBool();
    m_equalRowHeight = store.value(QStringLiteral("LibraryView/equalRowHeight"), m_equalRowHeight).toBool();
    m_useInternalViewer = store.value(QStringLiteral("useInternalViewer"), uint(Dismissed)).toUInt();
    Logger::setLoggingEnabled(m_loggingEnabled);

    const QString systemLocale = systemLocaleName();
    const QString defaultLocale =
        supportedLocales().contains(systemLocale) ? systemLocale : QString::fromLatin1(FallbackLocale);
    m_locale = store.value(QStringLiteral("applicationLocale"), defaultLocale).toString();
    // A language the program has no translation for (a value edited by hand,
    // or one of another version) would show every text as its id.
    if (!hasTranslation(m_locale))
        m_locale = defaultLocale;

    qDebug().nospace() << "INFO: Loading setttings, system locale:" << systemLocale << " app locale:" << m_locale;
}

void Settings::save()
{
    QSettings store;
    store.setValue(QStringLiteral("libraryDirectory"), m_libraryDirectory);
    store.setValue(QStringLiteral("simultaneousDownloads"), m_simultaneousDownloads);
    store.setValue(QStringLiteral("checkUpdateOnStart"), m_checkUpdateOnStart);
    store.setValue(QStringLiteral("updateBookPolicy"), int(m_updateBookPolicy));
    store.setValue(QStringLiteral("showThumbnails"), m_showThumbnails);
    store.setValue(QStringLiteral("loggingEnabled"), m_loggingEnabled);
    store.setValue(QStringLiteral("deletePermanently"), m_deletePermanently);
    store.setValue(QStringLiteral("LibraryView/equalRowHeight"), m_equalRowHeight);
    store.setValue(QStringLiteral("applicationLocale"), m_locale);
    writeUseInternalViewer(store);
    commit(store);
}

void Settings::saveUseInternalViewer()
{
    QSettings store;
    writeUseInternalViewer(store);
    commit(store);
}

void Settings::writeUseInternalViewer(QSettings& store) const
{
    store.setValue(QStringLiteral("useInternalViewer"), m_useInternalViewer);
}

void Settings::commit(QSettings& store)
{
    // The store reports nothing by itself: a write it could not make only
    // sets its status, and a file it may not write it can leave alone
    // without even that. The old file stays as it was either way.
    store.sync();
    const QSettings::Status status = store.status();
    if (status == QSettings::NoError && store.isWritable()) {
        m_saveFailed = false;
        return;
    }
    qDebug().noquote().nospace() << "ERROR: " << "Settings: Cannot write the settings file " << store.fileName()
                                 << (status == QSettings::FormatError ? " (its content is malformed)"
                                                                      : " (it cannot be written)")
                                 << "; the changes hold until the program ends";
    if (m_saveFailed)
        return;
    m_saveFailed = true;
    emit saveFailed();
}

void Settings::setLibraryDirectory(QString dir)
{
    // The root stays itself: stored empty, it would no longer name a folder,
    // while the paths built on it still began at the root.
    while (dir.size() > 1 && (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\'))))
        dir.chop(1);
    if (dir == m_libraryDirectory)
        return;
    m_libraryDirectory = dir;
    emit libraryDirectoryChanged(m_libraryDirectory);
}

void Settings::setSimultaneousDownloads(int simultaneousDownloads)
{
    const int limit = qBound(MinSimultaneousDownloads, simultaneousDownloads, MaxSimultaneousDownloads);
    if (limit == m_simultaneousDownloads)
        return;
    const bool raised = limit > m_simultaneousDownloads;
    m_simultaneousDownloads = limit;
    if (raised)
        emit simultaneousDownloadsRaised(m_simultaneousDownloads);
    emit simultaneousDownloadsChanged(m_simultaneousDownloads);
}

void Settings::setCheckUpdateOnStart(bool checkUpdateOnStart)
{
    if (checkUpdateOnStart == m_checkUpdateOnStart)
        return;
    m_checkUpdateOnStart = checkUpdateOnStart;
    emit checkUpdateOnStartChanged(m_checkUpdateOnStart);
}

void Settings::setUpdateBookPolicy(Settings::UpdateBookPolicy updateBookPolicy)
{
    if (updateBookPolicy == m_updateBookPolicy)
        return;
    m_updateBookPolicy = updateBookPolicy;
    emit updateBookPolicyChanged(m_updateBookPolicy);
}

void Settings::setShowThumbnails(bool showThumbnails)
{
    if (showThumbnails == m_showThumbnails)
        return;
    m_showThumbnails = showThumbnails;
    emit showThumbnailsChanged(m_showThumbnails);
}

// On: the value first, so the reaction's "Enabled" line is written; off: the
// signal first, so the "Disabled" line is written before the log stops.
void Settings::setLoggingEnabled(bool loggingEnabled)
{
    if (loggingEnabled == m_loggingEnabled)
        return;
    if (loggingEnabled) {
        m_loggingEnabled = true;
        Logger::setLoggingEnabled(true);
        emit loggingEnabledChanged(true);
    } else {
        emit loggingEnabledChanged(false);
        m_loggingEnabled = false;
        Logger::setLoggingEnabled(false);
    }
}

bool Settings::showDeleteConfirmation() const
{
    return QSettings().value(QStringLiteral("showDeleteConfirmation"), true).toBool();
}

void Settings::setShowDeleteConfirmation(bool showDeleteConfirmation)
{
    QSettings store;
    store.setValue(QStringLiteral("showDeleteConfirmation"), showDeleteConfirmation);
    commit(store);
    emit showDeleteConfirmationChanged(showDeleteConfirmation);
}

void Settings::setDeletePermanently(bool deletePermanently)
{
    if (deletePermanently == m_deletePermanently)
        return;
    m_deletePermanently = deletePermanently;
    emit deletePermanentlyChanged(m_deletePermanently);
}

void Settings::setEqualRowHeight(bool equalRowHeight)
{
    if (equalRowHeight == m_equalRowHeight)
        return;
    m_equalRowHeight = equalRowHeight;
    emit equalRowHeightChanged(m_equalRowHeight);
}

void Settings::setUseInternalViewer(bool useInternalViewer)
{
    m_useInternalViewer = useInternalViewer ? BuiltInViewer : SystemViewer;
    emit useInternalViewerChanged(useInternalViewer);
}

void Settings::setLocale(const QString& locale)
{
    if (locale == m_locale)
        return;
    m_locale = locale;
    qDebug().nospace() << "INFO: Settings::localeChanged" << m_locale;
    emit localeChanged(m_locale);
}
