#pragma once

#include "applicationcontext.h"
#include "downloadmanager.h"
#include "modelformat.h"
#include "singleapplication.h"

#include <QString>
#include <QStringList>

#include <memory>

class QNetworkAccessManager;
class QQuickView;
class QTranslator;
class Settings;

// The application object: creates every top-level object in a fixed order,
// wires them, publishes them to the scenes, shows the main window, and at the
// end stores the window state and deletes everything in a fixed order. Other
// components reach it through ApplicationContext::instance().
class FolionexApplication : public SingleApplication, public ApplicationContext
{
    Q_OBJECT
    Q_PROPERTY(QQuickView* mainView READ mainView CONSTANT)
    Q_PROPERTY(Settings* settings READ settings CONSTANT)
    Q_PROPERTY(bool isFolderScanning READ isFolderScanning WRITE setIsFolderScanning NOTIFY folderScanningChanged)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(bool isPdfViewerEnabled READ isPdfViewerEnabled CONSTANT)
    Q_PROPERTY(bool isDebug READ isDebug CONSTANT)
    Q_PROPERTY(bool isMobile READ isMobile CONSTANT)
    Q_PROPERTY(bool isFirstLoginInfo READ isFirstLoginInfo WRITE setIsFirstLoginInfo NOTIFY isFirstLoginInfoChanged)
    Q_PROPERTY(
        bool isInSelectionMode READ isInSelectionMode WRITE setIsInSelectionMode NOTIFY isInSelectionModeChanged)
    Q_PROPERTY(DownloadManager* downloadManager READ downloadManager CONSTANT)

public:
    FolionexApplication(int& argc, char** argv);
    ~FolionexApplication() override;

    QQuickView* mainView() const { return m_mainView.get(); }

    // Text only when an argument after the program's name is exactly
    // "--text-model"; the caches are binary otherwise.
    static ModelFormat libraryModelFormatFromArguments(const QStringList& arguments);

    // ApplicationContext
    QNetworkAccessManager* networkAccessManager() const override { return m_networkAccessManager; }
    RemoteAPI* remoteAPI() const override { return nullptr; }
    DownloadManager* downloadManager() const override { return m_downloadManager.get(); }
    OnlineLibrary* onlineLibrary() const override { return nullptr; }
    Settings* settings() const override { return m_settings.get(); }
    bool isSyncing() const override { return m_isSyncing; }
    QString appDataFolder() const override;
    void notifyError(int errorType, const QString& message, qlonglong index) override;
    void askActionOnUpdateFile(LibraryFile* file) override;
    void askDeleteConfirmation(LibraryFile* file) override;
    void askTheViewerPreference() override;
    void showDocumentInTheInternalViewer(const QString& path) override;

    bool isFolderScanning() const { return m_isFolderScanning; }
    void setIsFolderScanning(bool scanning);
    bool isPdfViewerEnabled() const { return true; }
    bool isDebug() const { return false; }
    bool isMobile() const { return false; }
    bool isFirstLoginInfo() const { return m_isFirstLoginInfo; }
    void setIsFirstLoginInfo(bool isFirstLoginInfo);
    bool isInSelectionMode() const { return m_isInSelectionMode; }
    void setIsInSelectionMode(bool isInSelectionMode);

    Q_INVOKABLE bool isDirWritable(const QString& dir) const;
    Q_INVOKABLE QString lastExistingDir(const QString& path) const;

public slots:
    void raiseApp();
    bool updateLocale(const QString& locale);

signals:
    void isSyncingChanged();
    void libraryScanningFinished();
    void libraryScanningStarted();
    void isFirstLoginInfoChanged();
    void folderScanningChanged();
    void isInSelectionModeChanged();
    void dataMigrationStarted();
    void dataMigrationFinished();
    void thePdfSettingsReady();
    void thePdfBookIsOpened();
    void collectionProductsSourceChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onAboutToQuit();

private:
    Q_DISABLE_COPY_MOVE(FolionexApplication)

    void addCustomFonts();
    void registerTypes();
    void restoreWindow();

    // Top-level objects, in creation order; the destructor deletes them in the
    // order written there.
    QNetworkAccessManager* m_networkAccessManager = nullptr; // child
    std::unique_ptr<DownloadManager> m_downloadManager;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<QQuickView> m_mainView;
    std::unique_ptr<QTranslator> m_translator;

    bool m_isSyncing = false;
    bool m_isFirstLoginInfo = true;
    bool m_isFolderScanning = false;
    bool m_isInSelectionMode = false;
};
