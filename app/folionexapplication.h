#pragma once

#include "applicationcontext.h"
#include "downloadmanager.h"
#include "libraryerrortype.h"
#include "migrationdataresult.h"
#include "modelformat.h"
#include "onlinelibrary.h"
#include "pdfimageprovider.h"
#include "remoteapi.h"
#include "singleapplication.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class ApplicationUpdater;
class AskUpdateFileDialog;
class CollectionOnlineLibraryProductsSource;
class CollectionSingleProductSource;
class ContentTableModel;
class CredentialStore;
class CustomCollectionsModel;
class DataMigrationProvider;
class ErrorsListModel;
class FolderScanner;
class FolderScanPreparation;
class FrameworkTranslations;
class FreeSpaceWarningDialog;
class LibraryFilterModel;
class LibraryItem;
class LibrarySortFilterModel;
class ManageCollectionsModel;
class PdfDocumentDataModel;
class PdfSearchEngine;
class PdfViewerChooseDialog;
class QAction;
class QMenu;
class QNetworkAccessManager;
class QQuickView;
class QSystemTrayIcon;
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
    Q_PROPERTY(RemoteAPI* remoteAPI READ remoteAPI CONSTANT)
    Q_PROPERTY(ApplicationUpdater* updater READ updater CONSTANT)
    Q_PROPERTY(FolderScanner* folderScanner READ folderScanner CONSTANT)
    Q_PROPERTY(bool isFolderScanning READ isFolderScanning WRITE setIsFolderScanning NOTIFY folderScanningChanged)
    Q_PROPERTY(QAction* syncAction READ syncAction CONSTANT)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(bool isPdfViewerEnabled READ isPdfViewerEnabled CONSTANT)
    Q_PROPERTY(bool isDebug READ isDebug CONSTANT)
    Q_PROPERTY(bool isMobile READ isMobile CONSTANT)
    Q_PROPERTY(bool isFirstLoginInfo READ isFirstLoginInfo WRITE setIsFirstLoginInfo NOTIFY isFirstLoginInfoChanged)
    Q_PROPERTY(
        bool isInSelectionMode READ isInSelectionMode WRITE setIsInSelectionMode NOTIFY isInSelectionModeChanged)
    Q_PROPERTY(DownloadManager* downloadManager READ downloadManager CONSTANT)
    Q_PROPERTY(OnlineLibrary* onlineLibrary READ onlineLibrary CONSTANT)
    Q_PROPERTY(bool useBookDetailsProductSource READ isBookDetailsProductSourceActivated WRITE
                   activateBookDetailsProductSource NOTIFY collectionProductsSourceChanged)

public:
    FolionexApplication(int& argc, char** argv);
    // With the login kept in the given storage instead of the system's
    // keyring (tests, which must not share the user's keyring entries).
    FolionexApplication(int& argc, char** argv, std::unique_ptr<CredentialStore> credentials);
    ~FolionexApplication() override;

    QQuickView* mainView() const { return m_mainView.get(); }

    // Text only when an argument after the program's name is exactly
    // "--text-model"; the caches are binary otherwise.
    static ModelFormat libraryModelFormatFromArguments(const QStringList& arguments);

    // ApplicationContext
    QNetworkAccessManager* networkAccessManager() const override { return m_networkAccessManager; }
    RemoteAPI* remoteAPI() const override { return m_remoteAPI.get(); }
    DownloadManager* downloadManager() const override { return m_downloadManager.get(); }
    OnlineLibrary* onlineLibrary() const override { return m_onlineLibrary.get(); }
    Settings* settings() const override { return m_settings.get(); }
    bool isSyncing() const override { return m_isSyncing; }
    QString appDataFolder() const override;
    // errorType is a LibraryErrorType::ErrorType; an unknown one counts as a general error.
    Q_INVOKABLE void notifyError(int errorType, const QString& message, qlonglong index) override;
    void askActionOnUpdateFile(LibraryFile* file) override;
    void askDeleteConfirmation(LibraryFile* file) override;
    void askTheViewerPreference() override;
    void showDocumentInTheInternalViewer(const QString& path) override;

    CustomCollectionsModel* customCollectionsModel() const { return m_customCollectionsModel.get(); }
    LibrarySortFilterModel* librarySortFilterModel() const { return m_librarySortFilterModel.get(); }
    LibraryFilterModel* libraryFilterModel() const { return m_libraryFilterModel.get(); }
    CollectionSingleProductSource* bookDetailsProductSource() const { return m_bookDetailsProductSource.get(); }
    CollectionOnlineLibraryProductsSource* libraryProductsSource() const { return m_libraryProductsSource.get(); }
    ManageCollectionsModel* manageCollectionsModel() const { return m_manageCollectionsModel.get(); }
    ErrorsListModel* errorsListModel() const { return m_errorsListModel.get(); }
    ApplicationUpdater* updater() const { return m_updater.get(); }
    PdfDocumentDataModel* pdfDocumentModel() const { return m_pdfDocumentModel.get(); }
    PdfImageProvider* pdfImageProvider() const { return m_pdfImageProvider; }
    PdfSearchEngine* pdfSearchEngine() const { return m_pdfSearchEngine; }
    ContentTableModel* pdfContentsModel() const { return m_pdfContentsModel.get(); }
    FolderScanner* folderScanner() const { return m_folderScanner; }
    QAction* syncAction() const { return m_syncAction; }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }

    bool isFolderScanning() const { return m_isFolderScanning; }
    void setIsFolderScanning(bool scanning);
    bool isPdfViewerEnabled() const { return true; }
    bool isDebug() const { return false; }
    bool isMobile() const { return false; }
    bool isFirstLoginInfo() const { return m_isFirstLoginInfo; }
    void setIsFirstLoginInfo(bool isFirstLoginInfo);
    bool isInSelectionMode() const { return m_isInSelectionMode; }
    void setIsInSelectionMode(bool isInSelectionMode);

    // True while the collection check list works on the product of the
    // details scene rather than on the library's selection.
    Q_INVOKABLE bool isBookDetailsProductSourceActivated() const;

    // The platform's choosers, replaceable so that tests need no native
    // dialog (which would block them in its own event loop). Each returns the
    // chosen path, or the empty text when the user cancels.
    using FolderChooser = std::function<QString(const QString& title, const QString& initialDir)>;
    using FileChooser =
        std::function<QString(const QString& title, const QString& initialDir, const QString& filter)>;
    void setFolderChooser(FolderChooser chooser);
    void setFileChooser(FileChooser chooser);

    // The folder the user chooses, or the empty text.
    Q_INVOKABLE QString selectFolderDialog(const QString& initialDir = QString());
    // Opens a PDF file the user chooses in the built-in reader.
    Q_INVOKABLE void openExternalPdfDocument();

    // True when files can be created in the folder, or in its last existing
    // folder when it does not exist yet; never for a relative path or the
    // file-system root.
    Q_INVOKABLE bool isDirWritable(const QString& dir) const;
    // Opens a page of the store's web site in the system's browser: only the
    // account page "/account_edit.php" and the sign-in page "/login.php" of
    // the configured site. False when refused or not opened.
    Q_INVOKABLE bool openStorePage(const QString& path) const;
    // The address openStorePage opens; empty for any other page.
    static QUrl storePageUrl(const QString& path);
    Q_INVOKABLE QString lastExistingDir(const QString& path) const;
    // After the library folder changed in the settings: scans the new folder
    // unless it is the old one written differently.
    Q_INVOKABLE void scanFolder(const QString& initialFolderPath, const QString& newFolderPath);

    // Opens one of the store's pages in the system's browser: "home" (the
    // web site), "facebook" or "twitter". False when refused or not opened.
    Q_INVOKABLE bool openWebPage(const QString& page) const;
    // The address openWebPage opens; empty for an unknown page or an address
    // the client may not open.
    static QUrl webPageUrl(const QString& page);

    // Scans the folder for files of the library, when it exists and the
    // library knows any checksum.
    void launchScanner(const QString& folder, bool withUI);
    void cancelScanPreparation();

    // Runs `proceed` when what is still to download fits on the library
    // folder's volume; otherwise asks the user, whose try-again runs `retry`
    // and whose cancel runs `cancel`. A later question replaces the answers
    // of an earlier one that is still open (its cancel runs then).
    void askIfNoSpace(std::function<void()> proceed, std::function<void()> retry,
                      std::function<void()> cancel = {});

    // The metatypes and QML types the scenes use (scene tests register them
    // without an application object).
    static void registerTypes();

    // Fills a collection failure text: %1 the collection's name, %2 the
    // reason, in one pass, so that neither can change the other.
    static QString collectionFailureText(const QString& text, const QString& name, const QString& why);

public slots:
    void raiseApp();
    // The reader scene switched to another open book.
    void bookChanged(const QString& filename);
    bool updateLocale(const QString& locale);
    void activateBookDetailsProductSource(bool activate);
    void doLogout();
    void switchLibrarySync();
    void switchLibrarySyncOn();
    void switchLibrarySyncOff();
    void startSyncFiles();
    void downloadSelected();
    void onAllDownloadsFinished();
    void updateSyncLibraryActionText();
    void onLoggedInChanged();
    void handleDownloadFailedForItem(const LibraryItem* item, const QString& errorMessage);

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
    // The bytes free for the user on the volume that holds the folder; -1
    // when unknown.
    virtual qint64 bytesAvailableAt(const QString& folder) const;
    // Ends the run; the main window's close and the tray's Quit come here.
    virtual void quitProgram();

private slots:
    void onAboutToQuit();
    void onTitlesRefreshFinished(bool success);
    void onScanningChanged();
    void onDataMigrationStarted();
    void onDataMigrationFinished(MigrationDataResult result);
    void onTrayMenuActivated();
    void onDeleteConfirmationRejected();
    void onAnyItemSeleted();
    void onCollectionAddingFailed(const QString& why);
    void onCollectionRemovalFailed(const QString& collectionId, const QString& why);
    void onCollectionRenamingFailed(const QString& collectionId, const QString& why);
    void onCollectionProductAddingFailed(const QString& collectionId, const QString& productId, const QString& why);
    void onCollectionProductRemovalFailed(const QString& collectionId, const QString& productId,
                                          const QString& why);
    void onSettingsSaveFailed();
    void onLibraryCacheSaveFailed();
    void onCollectionsCacheSaveFailed();

private:
    Q_DISABLE_COPY_MOVE(FolionexApplication)

    void addCustomFonts();
    void restoreWindow();
    // At start, while signed in: refreshes a library that the cache could not
    // give or that an interrupted first refresh left incomplete.
    void refreshIncompleteLibrary();
    // The reader's objects, published to the main window's scenes.
    void initPdfium();
    void createTrayMenu();
    void hideToTray();
    // The tray icon shows while a user is signed in and a tray exists to show it.
    void updateTrayIconVisibility();
    // A named item of the root scene, or nullptr.
    QObject* rootItem(const QString& name) const;
    // The collection's name for a failure text, or the "unknown" text.
    QString collectionName(const QString& collectionId) const;
    void addError(LibraryErrorType::ErrorType type, const QString& text, qint64 index);
    // Work of the start that the first frame does not wait for.
    void onFirstFrameShown();
    void onFreeSpaceTryAgain();
    void onFreeSpaceCancel();

    // Top-level objects, in creation order; the destructor deletes them in the
    // order written there.
    QNetworkAccessManager* m_networkAccessManager = nullptr; // child
    std::unique_ptr<RemoteAPI> m_remoteAPI;
    std::unique_ptr<DownloadManager> m_downloadManager;
    // The library's parent, which no scene holds: the script engine's
    // collector walks, on each of its runs, every descendant of an object
    // without a parent that a scene holds, and the library's descendants are
    // its products and their files.
    QObject m_libraryOwner;
    std::unique_ptr<OnlineLibrary> m_onlineLibrary;
    std::unique_ptr<CustomCollectionsModel> m_customCollectionsModel;
    std::unique_ptr<LibrarySortFilterModel> m_librarySortFilterModel;
    std::unique_ptr<LibraryFilterModel> m_libraryFilterModel;
    std::unique_ptr<CollectionSingleProductSource> m_bookDetailsProductSource;
    std::unique_ptr<CollectionOnlineLibraryProductsSource> m_libraryProductsSource;
    std::unique_ptr<ManageCollectionsModel> m_manageCollectionsModel;
    std::unique_ptr<ErrorsListModel> m_errorsListModel;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<QQuickView> m_mainView;
    std::unique_ptr<AskUpdateFileDialog> m_updateFileDialog;   // on demand
    std::unique_ptr<FreeSpaceWarningDialog> m_freeSpaceDialog; // on demand
    std::unique_ptr<ApplicationUpdater> m_updater;
    FolderScanner* m_folderScanner = nullptr;                  // child, deleted in order
    // The input of the next folder scan being built; child.
    QPointer<FolderScanPreparation> m_scanPreparation;
    std::unique_ptr<DataMigrationProvider> m_migrationProvider;
    std::unique_ptr<PdfDocumentDataModel> m_pdfDocumentModel;
    QPointer<PdfImageProvider> m_pdfImageProvider; // owned by the main window's QML engine
    PdfSearchEngine* m_pdfSearchEngine = nullptr;  // child of the document model
    std::unique_ptr<ContentTableModel> m_pdfContentsModel;
    QPointer<PdfViewerChooseDialog> m_viewerDialog; // on demand, one per question
    QSystemTrayIcon* m_trayIcon = nullptr; // child
    std::unique_ptr<QMenu> m_trayMenu;
    std::unique_ptr<QTranslator> m_translator;
    // The framework's own texts in the same language.
    std::unique_ptr<FrameworkTranslations> m_frameworkTranslations;
    QAction* m_syncAction = nullptr; // child

    // The file whose deletion the open delete confirmation asks about.
    QPointer<LibraryFile> m_fileToDelete;
    FolderChooser m_folderChooser;
    FileChooser m_fileChooser;

    // The answers of the free-space question that is open.
    std::function<void()> m_freeSpaceRetry;
    std::function<void()> m_freeSpaceCancel;

    bool m_isSyncing = false;
    // The sync has queued its files and waits for the last download to end.
    bool m_syncDownloading = false;
    bool m_isFirstLoginInfo = true;
    bool m_isFolderScanning = false;
    bool m_isInSelectionMode = false;
    // The main window has presented its first frame (or stopped being waited
    // for); the start's download queue and folder scan wait for it.
    bool m_firstFrameShown = false;
    bool m_scanAfterFirstFrame = false;
};
