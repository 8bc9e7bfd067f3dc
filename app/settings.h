#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QSettings;

// The user's settings, loaded from the per-user settings store when created and
// written back only by save() (and the two immediate writers below).
class Settings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString libraryDirectory READ libraryDirectory WRITE setLibraryDirectory NOTIFY libraryDirectoryChanged)
    Q_PROPERTY(int simultaneousDownloads READ simultaneousDownloads WRITE setSimultaneousDownloads NOTIFY
                   simultaneousDownloadsChanged)
    Q_PROPERTY(bool checkUpdateOnStart READ checkUpdateOnStart WRITE setCheckUpdateOnStart NOTIFY
                   checkUpdateOnStartChanged)
    Q_PROPERTY(UpdateBookPolicy updateBookPolicy READ updateBookPolicy WRITE setUpdateBookPolicy NOTIFY
                   updateBookPolicyChanged)
    Q_PROPERTY(bool showThumbnails READ showThumbnails WRITE setShowThumbnails NOTIFY showThumbnailsChanged)
    Q_PROPERTY(bool loggingEnabled READ loggingEnabled WRITE setLoggingEnabled NOTIFY loggingEnabledChanged)
    Q_PROPERTY(bool showDeleteConfirmation READ showDeleteConfirmation WRITE setShowDeleteConfirmation NOTIFY
                   showDeleteConfirmationChanged)
    Q_PROPERTY(bool deletePermanently READ deletePermanently WRITE setDeletePermanently NOTIFY deletePermanentlyChanged)
    Q_PROPERTY(bool equalRowHeight READ equalRowHeight WRITE setEqualRowHeight NOTIFY equalRowHeightChanged)
    Q_PROPERTY(bool preferTheAppInternalViewer READ preferTheAppInternalViewer WRITE setUseInternalViewer NOTIFY
                   useInternalViewerChanged)
    Q_PROPERTY(QString locale READ locale WRITE setLocale NOTIFY localeChanged)
    Q_PROPERTY(QString startLocale READ startLocale CONSTANT)

public:
    enum UpdateBookPolicy
    {
        AskEachTime = 0,
        RenameOldFiles = 1,
        ReplaceOldFiles = 2
    };
    Q_ENUM(UpdateBookPolicy)

    // Also the numbers of the stored viewer choice, where 0 means none yet.
    enum PdfViewerOptions
    {
        Dismissed = 0,
        BuiltInViewer = 1,
        SystemViewer = 2
    };
    Q_ENUM(PdfViewerOptions)

    explicit Settings(QObject* parent = nullptr);
    ~Settings() override;

    static void declareQML();

    // The locales with a translation; others fall back to "en_US".
    static QStringList supportedLocales();
    // A built-in locale, or one whose translation file is packed.
    static bool hasTranslation(const QString& locale);
    // The system locale's name ("de_DE"). Tests replace it; an empty text
    // restores the real one.
    static QString systemLocaleName();
    static void setSystemLocaleNameForTesting(const QString& name);

    QString libraryDirectory() const { return m_libraryDirectory; }
    int simultaneousDownloads() const { return m_simultaneousDownloads; }
    bool checkUpdateOnStart() const { return m_checkUpdateOnStart; }
    UpdateBookPolicy updateBookPolicy() const { return m_updateBookPolicy; }
    bool showThumbnails() const { return m_showThumbnails; }
    bool loggingEnabled() const { return m_loggingEnabled; }
    bool showDeleteConfirmation() const;
    bool deletePermanently() const { return m_deletePermanently; }
    bool equalRowHeight() const { return m_equalRowHeight; }
    QString locale() const { return m_locale; }
    // The locale loaded when the settings were created: the language of this
    // run (a changed locale applies from the next start).
    QString startLocale() const { return m_startLocale; }

    bool viewerPreferenceIsDefined() const { return m_useInternalViewer != Dismissed; }
    bool preferTheAppInternalViewer() const { return m_useInternalViewer == BuiltInViewer; }

public slots:
    void load();
    void save();
    void saveUseInternalViewer();

    void setLibraryDirectory(QString dir);
    void setSimultaneousDownloads(int simultaneousDownloads);
    void setCheckUpdateOnStart(bool checkUpdateOnStart);
    void setUpdateBookPolicy(Settings::UpdateBookPolicy updateBookPolicy);
    void setShowThumbnails(bool showThumbnails);
    void setLoggingEnabled(bool loggingEnabled);
    void setShowDeleteConfirmation(bool showDeleteConfirmation);
    void setDeletePermanently(bool deletePermanently);
    void setEqualRowHeight(bool equalRowHeight);
    void setUseInternalViewer(bool useInternalViewer);
    void setLocale(const QString& locale);

signals:
    void libraryDirectoryChanged(QString newDir);
    void simultaneousDownloadsChanged(int simultaneousDownloads);
    void checkUpdateOnStartChanged(bool checkUpdateOnStart);
    void updateBookPolicyChanged(Settings::UpdateBookPolicy updateBookPolicy);
    void showThumbnailsChanged(bool showThumbnails);
    void loggingEnabledChanged(bool loggingEnabled);
    void showDeleteConfirmationChanged(bool showDeleteConfirmation);
    void deletePermanentlyChanged(bool deletePermanently);
    void equalRowHeightChanged(bool equalRowHeight);
    void useInternalViewerChanged(bool useInternalViewer);
    void localeChanged(QString locale);
    // The limit grew: the application object starts queued downloads up to it
    // (DownloadManager::pickDownloadsFromQueue), before simultaneousDownloadsChanged.
    void simultaneousDownloadsRaised(int simultaneousDownloads);
    // A write to the settings store failed after the last one that did not
    // (or after the start): told once, not at every write that fails the
    // same way. Every failure is logged.
    void saveFailed();

private:
    Q_DISABLE_COPY_MOVE(Settings)

    void writeUseInternalViewer(QSettings& store) const;
    // Puts what the writer set into the file and checks that it got there.
    void commit(QSettings& store);

    QString m_libraryDirectory;
    int m_simultaneousDownloads = 3;
    bool m_checkUpdateOnStart = true;
    UpdateBookPolicy m_updateBookPolicy = AskEachTime;
    bool m_showThumbnails = true;
    bool m_loggingEnabled = true;
    bool m_deletePermanently = true;
    bool m_equalRowHeight = false;
    uint m_useInternalViewer = Dismissed;
    QString m_locale;
    QString m_startLocale;
    bool m_saveFailed = false; // the last write to the store failed
};
