#include "folionexapplication.h"

#include "applicationupdater.h"
#include "askupdatefiledialog.h"
#include "collection.h"
#include "collectionproductssource.h"
#include "contenttablemodel.h"
#include "credentialstore.h"
#include "customcollectionsmodel.h"
#include "datamigrationprovider.h"
#include "errorslistmodel.h"
#include "folderscanner.h"
#include "folderscanpreparation.h"
#include "folderscannerinfo.h"
#include "frameworktranslations.h"
#include "freespacewarningdialog.h"
#include "imageprovider.h"
#include "l10n.h"
#include "libraryfile.h"
#include "libraryfiltermodel.h"
#include "libraryitem.h"
#include "librarysortfiltermodel.h"
#include "localeslistmodel.h"
#include "managecollectionsmodel.h"
#include "pdfdocumentdatamodel.h"
#include "pdfimageprovider.h"
#include "pdfsearchengine.h"
#include "readerpublishing.h"
#include "pdfviewerchoosedialog.h"
#include "scenetimer.h"
#include "settings.h"
#include "starttrace.h"
#include "storeconfig.h"
#include "viewrows.h"
#include "windowplacement.h"

#include <QAction>
#include <QDebug>
#include <QDesktopServices>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QLocale>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRect>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSystemTrayIcon>
#include <QTemporaryFile>
#include <QTimer>
#include <QTranslator>

#include <atomic>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

const QSize DefaultWindowSize(920, 700);
const QSize MinimumWindowSize(820, 440);

// At the latest this long after the start, what waits for the first frame
// runs even when no frame has been shown.
constexpr int FirstFrameFallbackMs = 3000;

const QString FirstLoginKey = QStringLiteral("firstLoginSettingsRefresh");
// The first refresh after a sign-in has not ended well yet: the library holds
// none or only part of the account's products, and the next start while
// signed in refreshes it again.
const QString RefreshIncompleteKey = QStringLiteral("libraryRefreshIncomplete");

// Reading a large library cache leaves its file and parse tree freed but
// still held by the C library's heap; this hands that back to the system, so
// that the resident memory is what the library really keeps.
void releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace

FolionexApplication::FolionexApplication(int& argc, char** argv)
    : FolionexApplication(argc, argv, nullptr)
{
}

FolionexApplication::FolionexApplication(int& argc, char** argv, std::unique_ptr<CredentialStore> credentials)
    : SingleApplication(argc, argv) // 1. starts the single-instance watcher
{
    ApplicationContext::setInstance(this);
    StartTrace::mark("application object");

    // 2. The top-level objects, in this order. Later objects take their places:
    //  1 network access manager
    m_networkAccessManager = new QNetworkAccessManager(this);
    //  2 store client
    m_remoteAPI = credentials ? std::make_unique<RemoteAPI>(m_networkAccessManager, std::move(credentials))
                              : std::make_unique<RemoteAPI>(m_networkAccessManager);
    StartTrace::mark("store client with the stored login");
    //  3 download manager
    m_downloadManager = std::make_unique<DownloadManager>();
    //  4 library list model
    m_onlineLibrary = std::make_unique<OnlineLibrary>(libraryModelFormatFromArguments(arguments()));
    m_onlineLibrary->setParent(&m_libraryOwner);
    // The cache is read and decoded on a worker while the scenes are built;
    // step 20 takes it over in one model reset.
    m_onlineLibrary->startLoading();
    StartTrace::mark("library cache read started");
    //  5 collections model; reads its cache while a user is signed in
    m_customCollectionsModel =
        std::make_unique<CustomCollectionsModel>(libraryModelFormatFromArguments(arguments()), m_remoteAPI.get());
    StartTrace::mark("collections model");
    //  6 sort and filter model over the collections
    m_librarySortFilterModel = std::make_unique<LibrarySortFilterModel>(m_customCollectionsModel.get());
    //  7 filter list over the collections
    m_libraryFilterModel = std::make_unique<LibraryFilterModel>(m_customCollectionsModel.get());
    //  8 single-product source (the details scene's product)
    m_bookDetailsProductSource = std::make_unique<CollectionSingleProductSource>();
    //  9 library-selection source over the sort and filter model
    m_libraryProductsSource = std::make_unique<CollectionOnlineLibraryProductsSource>(m_librarySortFilterModel.get());
    // 10 collection check list
    m_manageCollectionsModel = std::make_unique<ManageCollectionsModel>(m_customCollectionsModel.get());
    // 11 error list; its rows follow their products
    m_errorsListModel = std::make_unique<ErrorsListModel>();
    m_errorsListModel->followLibrary(m_onlineLibrary.get());
    // 12 settings
    m_settings = std::make_unique<Settings>();
    // 13 main window
    m_mainView = std::make_unique<QQuickView>();
    StartTrace::mark("main window");
    // 14, 15 the update-question and free-space controllers stay null (on demand)
    // 16 updater
    m_updater = std::make_unique<ApplicationUpdater>();
    // 17 folder scanner
    m_folderScanner = new FolderScanner(this);
    // 18 migration provider
    m_migrationProvider = std::make_unique<DataMigrationProvider>(m_settings.get());
    StartTrace::mark("top-level objects");

    // 3.
    updateLocale(m_settings->locale());

    // 4. Connections 1-9.
    connect(m_folderScanner, &FolderScanner::scanningChanged, this, &FolionexApplication::onScanningChanged);
    connect(m_migrationProvider.get(), &DataMigrationProvider::dataMigratingStarted, this,
            &FolionexApplication::onDataMigrationStarted);
    connect(m_migrationProvider.get(), &DataMigrationProvider::dataMigratingFinished, this,
            &FolionexApplication::onDataMigrationFinished);
    connect(m_manageCollectionsModel.get(), &ManageCollectionsModel::productsSourceChanged, this,
            &FolionexApplication::collectionProductsSourceChanged);
    // 5-9.
    connect(m_customCollectionsModel.get(), &CustomCollectionsModel::collectionAddingFailed, this,
            &FolionexApplication::onCollectionAddingFailed);
    connect(m_customCollectionsModel.get(), &CustomCollectionsModel::collectionRemovalFailed, this,
            &FolionexApplication::onCollectionRemovalFailed);
    connect(m_customCollectionsModel.get(), &CustomCollectionsModel::collectionRenamingFailed, this,
            &FolionexApplication::onCollectionRenamingFailed);
    connect(m_customCollectionsModel.get(), &CustomCollectionsModel::collectionProductAddingFailed, this,
            &FolionexApplication::onCollectionProductAddingFailed);
    connect(m_customCollectionsModel.get(), &CustomCollectionsModel::collectionProductRemovalFailed, this,
            &FolionexApplication::onCollectionProductRemovalFailed);
    // 5. Before the view has its source model, so that the first rebuild of
    //    the selection comes with the library.
    m_manageCollectionsModel->setProductsSource(m_libraryProductsSource.get());

    // A raised download limit starts queued files at once.
    connect(m_settings.get(), &Settings::simultaneousDownloadsRaised, m_downloadManager.get(),
            &DownloadManager::pickDownloadsFromQueue);

    // A failed write keeps the old file and is logged; the user hears of it
    // once, not at every save that fails the same way.
    connect(m_settings.get(), &Settings::saveFailed, this, &FolionexApplication::onSettingsSaveFailed);
    connect(m_onlineLibrary.get(), &OnlineLibrary::cacheSaveFailed, this,
            &FolionexApplication::onLibraryCacheSaveFailed);
    connect(m_customCollectionsModel.get(), &CustomCollectionsModel::cacheSaveFailed, this,
            &FolionexApplication::onCollectionsCacheSaveFailed);

    // 6.
    connect(m_settings.get(), &Settings::loggingEnabledChanged, m_settings.get(), [](bool enabled) {
        qDebug().noquote().nospace() << "INFO: " << "Logging: " << (enabled ? "Enabled" : "Disabled");
    });

    // 7.
    addCustomFonts();
    StartTrace::mark("fonts");

    // 8.
    QDir().mkpath(appDataFolder());

    // 9.
    registerTypes();

    // 10. Read once; later changes of the key do not change the property.
    m_isFirstLoginInfo = QSettings().value(QStringLiteral("firstLoginSettingsRefresh"), true).toBool();

    // 11.
    m_librarySortFilterModel->setSourceModel(m_onlineLibrary.get());
    m_libraryFilterModel->setOnlineLibrary(m_onlineLibrary.get());
    // Every change of the search text drops the selection. With nothing
    // selected there is nothing to drop: a keystroke then costs no reset of
    // the library, whose views would rebuild and re-sort every row.
    connect(m_librarySortFilterModel.get(), &LibrarySortFilterModel::filterStringChanged, m_onlineLibrary.get(),
            [library = m_onlineLibrary.get()] {
                if (!library->noneSelected())
                    library->deselectAll();
            });

    // 12.
    m_syncAction = new QAction(QIcon(QStringLiteral(":/icons/icon-sync.svg")), QString(), this);
    connect(m_onlineLibrary.get(), &OnlineLibrary::selectedForSyncUpdated, this,
            &FolionexApplication::updateSyncLibraryActionText);
    connect(this, &FolionexApplication::isSyncingChanged, this, &FolionexApplication::updateSyncLibraryActionText);
    updateSyncLibraryActionText();
    connect(m_syncAction, &QAction::triggered, this, &FolionexApplication::switchLibrarySync);

    // 13. Context objects, in this order: "onlineLibrary", "customCollectionsModel",
    // "bookDetailsProductSource", "manageCollectionsModel", "libraryFilterModel",
    // "libraryModel", "downloadManager", "errorsListModel", then "app".
    QQmlContext* context = m_mainView->rootContext();
    context->setContextProperty(QStringLiteral("onlineLibrary"), m_onlineLibrary.get());
    context->setContextProperty(QStringLiteral("customCollectionsModel"), m_customCollectionsModel.get());
    context->setContextProperty(QStringLiteral("bookDetailsProductSource"), m_bookDetailsProductSource.get());
    context->setContextProperty(QStringLiteral("manageCollectionsModel"), m_manageCollectionsModel.get());
    context->setContextProperty(QStringLiteral("libraryFilterModel"), m_libraryFilterModel.get());
    context->setContextProperty(QStringLiteral("libraryModel"), m_librarySortFilterModel.get());
    context->setContextProperty(QStringLiteral("downloadManager"), m_downloadManager.get());
    context->setContextProperty(QStringLiteral("errorsListModel"), m_errorsListModel.get());
    context->setContextProperty(QStringLiteral("app"), this);
    // The lists of the main window finish the rows they are making before
    // their models drop rows (ui/viewrows.h); the library's views know how
    // many rows a search leaves.
    LibrarySortFilterModel* const libraryModel = m_librarySortFilterModel.get();
    finishViewRowsBeforeChanges(m_mainView.get(), libraryModel,
                                [libraryModel] { return libraryModel->rowCountAfterLayoutChange(); });
    for (QAbstractItemModel* model : std::initializer_list<QAbstractItemModel*>{
             m_libraryFilterModel.get(), m_manageCollectionsModel.get(), m_customCollectionsModel.get(),
             m_errorsListModel.get()})
        finishViewRowsBeforeChanges(m_mainView.get(), model);

    // 14. Image provider "title" for covers; the engine owns it and deletes
    //     it with the main window.
    m_mainView->engine()->addImageProvider(QStringLiteral("title"), new ImageProvider);
    // 15. initPdfium: reader objects and the image provider "pdf".
    initPdfium();
    StartTrace::mark("reader objects");

    // 16.
    m_mainView->setSource(QUrl(QStringLiteral("qrc:/MainForm.qml")));
    StartTrace::mark("root scene created");

    // 17.
    m_mainView->setResizeMode(QQuickView::SizeRootObjectToView);
    m_mainView->setMinimumSize(MinimumWindowSize);
    m_mainView->setTitle(applicationName());
    m_mainView->installEventFilter(this);
    // The program ends only through the main window's close or the tray's
    // Quit: closing the reader window, or its last book, while the main window
    // sits in the tray does not end it.
    setQuitOnLastWindowClosed(false);

    // 18. Connections 10-18.
    connect(this, &SingleApplication::raiseApp, this, &FolionexApplication::raiseApp);
    connect(m_remoteAPI.get(), &RemoteAPI::titlesRefreshResult, m_onlineLibrary.get(),
            &OnlineLibrary::onTitlesRefreshResult);
    // Before any other reaction of this object to the end of a refresh.
    connect(m_remoteAPI.get(), &RemoteAPI::refreshLibraryFinished, this,
            &FolionexApplication::onTitlesRefreshFinished);
    // Closed at its end too: no scan follows a refresh during a sync, a
    // failed one, or one whose library folder does not exist yet.
    connect(m_remoteAPI.get(), &RemoteAPI::refreshLibraryFinished, m_onlineLibrary.get(),
            &OnlineLibrary::closeRefresh);
    connect(this, &FolionexApplication::libraryScanningFinished, m_onlineLibrary.get(),
            &OnlineLibrary::onTitlesRefreshFinished);
    connect(m_remoteAPI.get(), &RemoteAPI::loggedInChanged, this, &FolionexApplication::onLoggedInChanged);
    connect(m_downloadManager.get(), &DownloadManager::allDownloadsFinished, this,
            &FolionexApplication::onAllDownloadsFinished);
    connect(m_downloadManager.get(), &DownloadManager::downloadFailedForItem, this,
            &FolionexApplication::handleDownloadFailedForItem);
    connect(this, &QCoreApplication::aboutToQuit, this, &FolionexApplication::onAboutToQuit);
    connect(m_librarySortFilterModel.get(), &LibrarySortFilterModel::isAnyFilteredSelectedChanged, this,
            &FolionexApplication::onAnyItemSeleted);

    // 19.
    createTrayMenu();
    StartTrace::mark("tray");

    // 20. Files queued at the last exit go back into the download queue, but
    //     wait in it until the first frame has been shown: the queue is put
    //     in order once, and no download competes with the first frame.
    m_downloadManager->holdQueue();
    if (StartTrace::enabled()) {
        // The wait for the worker's products ends where the reset begins.
        auto traced = std::make_shared<QMetaObject::Connection>();
        *traced = connect(m_onlineLibrary.get(), &QAbstractItemModel::modelAboutToBeReset, this, [traced] {
            QObject::disconnect(*traced);
            StartTrace::mark("library reset begins");
        });
    }
    m_onlineLibrary->load();
    StartTrace::mark("library loaded");
    auto firstFrame = std::make_shared<QMetaObject::Connection>();
    *firstFrame = connect(m_mainView.get(), &QQuickWindow::frameSwapped, this, [this, firstFrame] {
        // Frames already queued come here after the disconnection too.
        if (!QObject::disconnect(*firstFrame))
            return;
        onFirstFrameShown();
        // Once the library has been shown: the first frame does not wait for it.
        releaseFreedMemory();
    }, Qt::QueuedConnection);
    // A window that shows no frame (not exposed) holds nothing back for long.
    QTimer::singleShot(FirstFrameFallbackMs, this, &FolionexApplication::onFirstFrameShown);
    if (StartTrace::enabled()) {
        auto traced = std::make_shared<std::atomic<bool>>(false);
        connect(m_mainView.get(), &QQuickWindow::frameSwapped, this, [traced] {
            if (!traced->exchange(true))
                StartTrace::mark("first frame");
        }, Qt::DirectConnection);
    }

    // 21. Sends a request only while a user is signed in.
    m_customCollectionsModel->sync();
    StartTrace::mark("collections sync");

    // 22.
    restoreWindow();
    StartTrace::mark("window shown");

    // 23.
    if (m_remoteAPI->loggedIn())
        m_migrationProvider->run();
    // A library that the cache could not give, or that an interrupted first
    // refresh left incomplete, is fetched again rather than shown as it is.
    refreshIncompleteLibrary();
    StartTrace::mark("migration");

    // 24.
    if (m_settings->checkUpdateOnStart()) {
        m_updater->initializeWithObject(rootItem(QStringLiteral("askUpdateAppDialog")));
        m_updater->checkUpdates(false);
    }
    StartTrace::mark("application built");
}

FolionexApplication::~FolionexApplication()
{
    // 0. The root scene's dialogs and reader window, when the program ends
    //    while they are still being made, are finished while everything they
    //    show (the translations first) still exists.
    QQuickItem* root = m_mainView ? m_mainView->rootObject() : nullptr;
    if (root && root->metaObject()->indexOfMethod("finishLatePartsUnderWay()") >= 0)
        QMetaObject::invokeMethod(root, "finishLatePartsUnderWay");
    // 1. The viewer-question controller.
    delete m_viewerDialog.data();
    // 2. The provider itself goes with the QML engine.
    if (m_pdfImageProvider)
        m_pdfImageProvider->clearCache();
    // 3.
    m_translator.reset();
    m_frameworkTranslations.reset();
    // 4. The tray icon and its menu are widgets: they must go while the
    //    widgets layer still exists, never as leftover children of the
    //    application object, which Qt deletes after it. The icon goes first,
    //    as it refers to the menu. The document model stops a running count
    //    before it goes.
    delete m_trayIcon;
    m_trayIcon = nullptr;
    m_trayMenu.reset();
    if (m_pdfImageProvider)
        m_pdfImageProvider->setContentModel(nullptr);
    m_pdfContentsModel.reset();
    m_pdfDocumentModel.reset();
    m_pdfSearchEngine = nullptr;
    // 5.
    m_migrationProvider.reset();
    delete m_folderScanner;
    m_folderScanner = nullptr;
    m_updater.reset();
    m_freeSpaceDialog.reset();
    m_updateFileDialog.reset();
    m_mainView.reset(); // with its engine, the scenes and the image providers
    m_settings.reset();
    m_errorsListModel.reset();
    m_manageCollectionsModel.reset();
    m_libraryProductsSource.reset();
    m_bookDetailsProductSource.reset();
    m_libraryFilterModel.reset();
    m_librarySortFilterModel.reset();
    m_customCollectionsModel.reset(); // saves its cache while a user is signed in
    m_onlineLibrary.reset();
    m_downloadManager.reset();
    m_remoteAPI.reset();
    // The sync action (a widgets-layer object the scenes and the tray menu
    // used) and the network access manager the store client used: nothing of
    // ours is left for the child deletion after the application is gone.
    delete m_syncAction;
    m_syncAction = nullptr;
    delete m_networkAccessManager;
    m_networkAccessManager = nullptr;
    ApplicationContext::setInstance(nullptr);
    // 6. ~SingleApplication stops the watcher.
}

void FolionexApplication::initPdfium()
{
    // The reader's signals carry this type across threads.
    qRegisterMetaType<uint16_t>("uint16_t");
    auto* provider = new PdfImageProvider();
    m_pdfImageProvider = provider;
    m_pdfContentsModel = std::make_unique<ContentTableModel>();
    provider->setContentModel(m_pdfContentsModel.get());
    m_pdfDocumentModel = std::make_unique<PdfDocumentDataModel>(provider);
    m_pdfSearchEngine = new PdfSearchEngine(m_pdfDocumentModel.get());

    // The engine owns the provider from here on.
    publishReaderObjects(m_mainView->engine(), provider, m_pdfDocumentModel.get(), m_pdfSearchEngine,
                         m_pdfContentsModel.get());
}

ModelFormat FolionexApplication::libraryModelFormatFromArguments(const QStringList& arguments)
{
    return arguments.mid(1).contains(QStringLiteral("--text-model")) ? ModelFormat::Text : ModelFormat::Binary;
}

QString FolionexApplication::appDataFolder() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void FolionexApplication::notifyError(int errorType, const QString& message, qlonglong index)
{
    const bool known = errorType >= LibraryErrorType::DownloadError && errorType <= LibraryErrorType::GeneralError;
    addError(known ? static_cast<LibraryErrorType::ErrorType>(errorType) : LibraryErrorType::GeneralError, message,
             index);
}

void FolionexApplication::askActionOnUpdateFile(LibraryFile* file)
{
    QObject* dialog = rootItem(QStringLiteral("askUpdateFileDialog"));
    // Without the dialog nobody could answer, and the file would block every later question.
    if (!dialog)
        return;
    if (!m_updateFileDialog)
        m_updateFileDialog = std::make_unique<AskUpdateFileDialog>(dialog);
    m_updateFileDialog->ask(file);
}

void FolionexApplication::askDeleteConfirmation(LibraryFile* file)
{
    qDebug() << "FolionexApplication::askDeleteConfirmation" << (file ? file->fullLocalFileName() : QString());
    QObject* dialog = rootItem(QStringLiteral("askDeleteDialog"));
    if (!dialog || !file)
        return;
    // The acceptance belongs to this file alone: an earlier opening's tie goes.
    if (m_fileToDelete)
        disconnect(dialog, SIGNAL(accepted()), m_fileToDelete, SLOT(deleteFile()));
    m_fileToDelete = file;
    connect(dialog, SIGNAL(accepted()), file, SLOT(deleteFile()), Qt::UniqueConnection);
    if (dialog->metaObject()->indexOfSignal("rejected()") >= 0)
        connect(dialog, SIGNAL(rejected()), this, SLOT(onDeleteConfirmationRejected()), Qt::UniqueConnection);
    QMetaObject::invokeMethod(dialog, "open");
}

void FolionexApplication::onDeleteConfirmationRejected()
{
    // A dialog closed without Delete leaves nothing for a later acceptance.
    QObject* dialog = rootItem(QStringLiteral("askDeleteDialog"));
    if (dialog && m_fileToDelete)
        disconnect(dialog, SIGNAL(accepted()), m_fileToDelete, SLOT(deleteFile()));
    m_fileToDelete = nullptr;
}

void FolionexApplication::askTheViewerPreference()
{
    QObject* dialog = rootItem(QStringLiteral("pdfChooseDialog"));
    if (!dialog)
        return;
    delete m_viewerDialog.data();
    m_viewerDialog = new PdfViewerChooseDialog(dialog); // deletes itself once answered
    connect(m_viewerDialog, &PdfViewerChooseDialog::completed, this, &FolionexApplication::thePdfSettingsReady);
}

void FolionexApplication::showDocumentInTheInternalViewer(const QString& path)
{
    QObject* viewer = rootItem(QStringLiteral("pdfViewer"));
    if (!viewer)
        return;
    if (m_pdfImageProvider)
        m_pdfImageProvider->switchToBook(path);
    QMetaObject::invokeMethod(viewer, "show");
    QMetaObject::invokeMethod(viewer, "setFileName", Q_ARG(QVariant, path));
    emit thePdfBookIsOpened();
}

void FolionexApplication::bookChanged(const QString& filename)
{
    showDocumentInTheInternalViewer(filename);
}

void FolionexApplication::setFolderChooser(FolderChooser chooser)
{
    m_folderChooser = std::move(chooser);
}

void FolionexApplication::setFileChooser(FileChooser chooser)
{
    m_fileChooser = std::move(chooser);
}

QString FolionexApplication::selectFolderDialog(const QString& initialDir)
{
    const QString title = L10n().openDirectory();
    if (m_folderChooser)
        return m_folderChooser(title, initialDir);
    return QFileDialog::getExistingDirectory(nullptr, title, initialDir, QFileDialog::ShowDirsOnly);
}

void FolionexApplication::openExternalPdfDocument()
{
    const L10n texts;
    const QString home = QDir::homePath();
    const QString path = m_fileChooser ? m_fileChooser(texts.openFile(), home, texts.openImagesFormats())
                                       : QFileDialog::getOpenFileName(nullptr, texts.openFile(), home,
                                                                      texts.openImagesFormats());
    if (!path.isEmpty())
        showDocumentInTheInternalViewer(path);
}

void FolionexApplication::setIsFolderScanning(bool scanning)
{
    if (scanning == m_isFolderScanning)
        return;
    m_isFolderScanning = scanning;
    emit folderScanningChanged();
}

void FolionexApplication::setIsFirstLoginInfo(bool isFirstLoginInfo)
{
    if (isFirstLoginInfo == m_isFirstLoginInfo)
        return;
    m_isFirstLoginInfo = isFirstLoginInfo;
    emit isFirstLoginInfoChanged();
}

void FolionexApplication::setIsInSelectionMode(bool isInSelectionMode)
{
    if (isInSelectionMode == m_isInSelectionMode)
        return;
    m_isInSelectionMode = isInSelectionMode;
    emit isInSelectionModeChanged();
}

void FolionexApplication::activateBookDetailsProductSource(bool activate)
{
    // The check list announces a switch through productsSourceChanged.
    if (activate)
        m_manageCollectionsModel->setProductsSource(m_bookDetailsProductSource.get());
    else
        m_manageCollectionsModel->setProductsSource(m_libraryProductsSource.get());
}

bool FolionexApplication::isBookDetailsProductSourceActivated() const
{
    return m_manageCollectionsModel->productsSource() == m_bookDetailsProductSource.get();
}

QString FolionexApplication::lastExistingDir(const QString& path) const
{
    if (path.isEmpty())
        return QDir::homePath();
    QString current = path;
    for (;;) {
        const QFileInfo info(current);
        if (info.exists() || QDir(current).isRoot())
            return current;
        const QString parent = info.path(); // "." for a relative name without folder
        if (parent == current)
            return current;
        current = parent;
    }
}

bool FolionexApplication::isDirWritable(const QString& dir) const
{
    // The root would lose its only separator as the library folder.
    if (QDir(QDir::cleanPath(dir)).isRoot())
        return false;
    const QString folder = lastExistingDir(dir);
    QTemporaryFile probe(folder + QStringLiteral("/temp_XXXXXX"));
    const bool created = probe.open();
    return created && QDir::isAbsolutePath(folder);
}

QUrl FolionexApplication::storePageUrl(const QString& path)
{
    if (path != QLatin1String("/account_edit.php") && path != QLatin1String("/login.php"))
        return QUrl();
    const QUrl url = StoreConfig::joined(StoreConfig::siteUrl(), path);
    return StoreConfig::isAllowedRemoteUrl(url) ? url : QUrl();
}

bool FolionexApplication::openStorePage(const QString& path) const
{
    const QUrl url = storePageUrl(path);
    if (url.isEmpty()) {
        qDebug().nospace() << "ERROR: " << "Refused to open the store page " << path;
        return false;
    }
    return QDesktopServices::openUrl(url);
}

void FolionexApplication::raiseApp()
{
    m_mainView->raise();
    // Shown again on the current desktop, in the state it had; a window
    // hidden to the tray comes back also when nobody is signed in any more.
    if (m_remoteAPI->loggedIn() || !m_mainView->isVisible()) {
        const bool maximized = m_mainView->windowStates() & Qt::WindowMaximized;
        qDebug().noquote().nospace() << "INFO: " << (maximized ? "MainWindow: maximized" : "MainWindow: normal");
        m_mainView->hide();
        if (maximized)
            m_mainView->showMaximized();
        else
            m_mainView->show();
    }
    m_mainView->requestActivate();
}

bool FolionexApplication::updateLocale(const QString& locale)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral(":/localizations/") + locale)) {
        qWarning() << "FolionexApplication::localeChanged" << locale << "is not installed";
        return false;
    }
    qDebug() << "FolionexApplication::localeChanged" << locale << "installTranslator";
    // The one installed before (if any) leaves the application as it is deleted.
    m_translator = std::move(translator);
    installTranslator(m_translator.get());
    // The file dialogs and standard buttons speak the language too; they
    // stay English where the framework has no catalogue of it.
    if (!m_frameworkTranslations)
        m_frameworkTranslations = std::make_unique<FrameworkTranslations>();
    m_frameworkTranslations->use(locale);
    QLocale::setDefault(QLocale(locale));
    m_mainView->engine()->retranslate();
    return true;
}

bool FolionexApplication::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Close || watched != m_mainView.get())
        return SingleApplication::eventFilter(watched, event);
    // Downloads go on in the tray, when there is a tray to come back from
    // (a tray may have come or gone since the sign-in).
    updateTrayIconVisibility();
    if (m_trayIcon && m_trayIcon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable()
        && m_downloadManager->isAnyFileDowloading()) {
        hideToTray();
        event->ignore();
        return true;
    }
    // The main window's close ends the program, whichever other windows
    // (the reader's) are still open.
    quitProgram();
    return SingleApplication::eventFilter(watched, event);
}

void FolionexApplication::quitProgram()
{
    quit();
}

void FolionexApplication::hideToTray()
{
    m_mainView->hide();
    const QString notifiedKey = QStringLiteral("trayBackgroundRunningNotify");
    QSettings store;
    if (!store.value(notifiedKey, true).toBool())
        return;
    store.setValue(notifiedKey, false);
    m_trayIcon->showMessage(applicationName(), L10n().hideToTrayMessage(), QSystemTrayIcon::Information, 10000);
}

void FolionexApplication::addCustomFonts()
{
    static const char* const fonts[] = {
        ":/fonts/JosefinSans-Regular.ttf", ":/fonts/JosefinSans-Bold.ttf",    ":/fonts/JosefinSans-Light.ttf",
        ":/fonts/JosefinSans-SemiBold.ttf", ":/fonts/JosefinSans-Thin.ttf",   ":/fonts/Montserrat-Regular.otf",
        ":/fonts/Montserrat-Bold.otf",      ":/fonts/Montserrat-Light.otf",   ":/fonts/Montserrat-SemiBold.otf",
        ":/fonts/Montserrat-Thin.otf",
    };
    for (const char* font : fonts)
        QFontDatabase::addApplicationFont(QString::fromLatin1(font)); // a failure is skipped silently
}

void FolionexApplication::registerTypes()
{
    // 1. The window geometry is stored as a rectangle.
    qRegisterMetaType<QRect>("QRect");
    qRegisterMetaTypeStreamOperators<QRect>("QRect");
    // 2. Pointer types of the properties. Later: ApplicationUpdater* (after RemoteAPI*).
    qRegisterMetaType<QQuickView*>();
    qRegisterMetaType<Settings*>("Settings *");
    qRegisterMetaType<RemoteAPI*>();
    qRegisterMetaType<ApplicationUpdater*>();
    qRegisterMetaType<FolderScanner*>();
    qRegisterMetaType<QAction*>();
    qRegisterMetaType<OnlineLibrary*>();
    qRegisterMetaType<MigrationDataResult>("MigrationDataResult");
    // 3. QML types, in this order.
    Collection::declareQML();
    Settings::declareQML();
    LibraryFile::declareQML();
    LibraryItem::declareQML();
    LibraryFilterType::declareQML();
    ErrorsListModel::declareQML();
    LocalesListModel::declareQML();
    L10n::declareQML();
    SceneTimer::declareQML();
    WindowPlacement::declareQML();
}

void FolionexApplication::restoreWindow()
{
    const QSettings store;
    if (store.value(QStringLiteral("maximized")).toBool()) {
        m_mainView->showMaximized();
        return;
    }
    const QVariant geometry = store.value(QStringLiteral("geometry"));
    if (geometry.type() == QVariant::Rect) {
        // Stored on another screen, or a larger one: it opens inside this one.
        const QRect stored = geometry.toRect();
        m_mainView->setGeometry(WindowPlacement::fitted(stored, QMargins(), WindowPlacement::availableGeometryAt(stored),
                                                        MinimumWindowSize));
        WindowPlacement::fitIntoScreenWhenFramed(m_mainView.get());
    } else
        m_mainView->resize(DefaultWindowSize);
    m_mainView->show();
}

void FolionexApplication::onAboutToQuit()
{
    qDebug().noquote().nospace() << "INFO: " << "Application: About to quit";

    QSettings store;
    const bool maximized = m_mainView->windowStates() == Qt::WindowMaximized;
    store.setValue(QStringLiteral("maximized"), maximized);
    if (!maximized)
        store.setValue(QStringLiteral("geometry"), m_mainView->geometry());

    // 3. Queued files keep their states; running ones pause with their partial files.
    m_downloadManager->prepareToExitApplication();
    // 4.
    cancelScanPreparation();
    m_folderScanner->cancel();
    // 5. Whatever the library holds, also in the middle of a refresh (the
    //    first one after a sign-in included). An empty library has nothing to
    //    keep: its cache was deleted with it or could not be read.
    if (m_onlineLibrary->rowCount() > 0)
        m_onlineLibrary->save();
}

void FolionexApplication::refreshIncompleteLibrary()
{
    if (m_onlineLibrary->cacheUnreadable()) {
        // Said again once the run's log file takes lines: the cache is read
        // while the application is built, before it does.
        QTimer::singleShot(0, this, [path = m_onlineLibrary->libraryFilePath()] {
            qDebug().noquote().nospace() << "ERROR: " << "Application: The library cache " << path
                                         << " could not be read";
        });
    }
    if (!m_remoteAPI->loggedIn())
        return;
    const bool missing = m_onlineLibrary->cacheMissing();
    if (missing) {
        // The cache deleted, or a profile new to a login the keyring keeps.
        QTimer::singleShot(0, this, [path = m_onlineLibrary->libraryFilePath()] {
            qDebug().noquote().nospace() << "INFO: " << "Application: The library cache " << path
                                         << " does not exist; the library is refreshed";
        });
    }
    QSettings store;
    const bool interrupted = store.value(RefreshIncompleteKey, false).toBool();
    if (!interrupted && !m_onlineLibrary->cacheUnreadable() && !missing)
        return;
    qDebug().noquote().nospace() << "INFO: " << "Application: Refreshing an incomplete library";
    // What the rest of the first refresh adds is not new to the user.
    if (interrupted)
        m_onlineLibrary->markIncomplete();
    // A refresh from no library is a first refresh: one that a quit
    // interrupts is taken up again at the next start.
    store.setValue(RefreshIncompleteKey, true);
    // The first refresh of the profile is under way: later refreshes are
    // no first login.
    store.setValue(FirstLoginKey, false);
    if (RemoteAPI::isValidId(m_remoteAPI->customerId())) {
        m_remoteAPI->refreshLibrary(1);
        return;
    }
    // The pages are asked for by the customer id, which a profile new to the
    // login that the keyring keeps does not hold: the sign-in with the kept
    // key tells it.
    auto succeeded = std::make_shared<QMetaObject::Connection>();
    auto failed = std::make_shared<QMetaObject::Connection>();
    const auto done = [succeeded, failed] {
        QObject::disconnect(*succeeded);
        QObject::disconnect(*failed);
    };
    *succeeded = connect(m_remoteAPI.get(), &RemoteAPI::loginSucceeded, this, [this, done] {
        done();
        m_remoteAPI->refreshLibrary(1);
    });
    *failed = connect(m_remoteAPI.get(), &RemoteAPI::loginFailed, this, done);
    m_remoteAPI->doLogin(m_remoteAPI->appKey());
}

QObject* FolionexApplication::rootItem(const QString& name) const
{
    QQuickItem* root = m_mainView->rootObject();
    if (!root)
        return nullptr;
    QObject* item = root->findChild<QObject*>(name);
    // The dialogs and the reader window are made after the first frame; one
    // asked for before is made now.
    if (!item && root->metaObject()->indexOfMethod("finishLateParts()") >= 0) {
        QMetaObject::invokeMethod(root, "finishLateParts");
        item = root->findChild<QObject*>(name);
    }
    return item;
}

void FolionexApplication::createTrayMenu()
{
    m_trayIcon = new QSystemTrayIcon(QIcon(QStringLiteral(":/icons/icon-app-small.svg")), this);
    m_trayIcon->setToolTip(applicationName());

    m_trayMenu = std::make_unique<QMenu>();
    const L10n texts;
    QAction* show = m_trayMenu->addAction(texts.showApplicationWindow());
    m_trayMenu->addAction(m_syncAction);
    QAction* quit = m_trayMenu->addAction(texts.quit());

    m_trayIcon->setContextMenu(m_trayMenu.get());
    updateTrayIconVisibility();

    connect(show, &QAction::triggered, this, &FolionexApplication::raiseApp);
    connect(quit, &QAction::triggered, this, &FolionexApplication::quitProgram);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &FolionexApplication::onTrayMenuActivated);
}

void FolionexApplication::onTrayMenuActivated()
{
}

void FolionexApplication::updateTrayIconVisibility()
{
    if (m_trayIcon)
        m_trayIcon->setVisible(m_remoteAPI->loggedIn() && QSystemTrayIcon::isSystemTrayAvailable());
}

// Sign-in and sign-out.

void FolionexApplication::onLoggedInChanged()
{
    const bool loggedIn = m_remoteAPI->loggedIn();
    qDebug().noquote() << (loggedIn ? "FolionexApplication::onLoggedInChanged: True"
                                    : "FolionexApplication::onLoggedInChanged: False");
    if (!loggedIn) {
        if (m_isSyncing)
            switchLibrarySyncOff();
        else
            m_downloadManager->pauseAll();
    }

    QSettings store;
    if (loggedIn && store.value(FirstLoginKey, true).toBool()) {
        store.setValue(FirstLoginKey, false);
        store.setValue(RefreshIncompleteKey, true);
        if (QQuickItem* root = m_mainView->rootObject())
            QMetaObject::invokeMethod(root, "showFirstLoginInfo");
        m_remoteAPI->refreshLibrary(1);
    }

    updateTrayIconVisibility();
    // Without the tray icon a hidden window could not be brought back.
    if (!loggedIn && !m_mainView->isVisible())
        raiseApp();
}

void FolionexApplication::onFirstFrameShown()
{
    if (m_firstFrameShown)
        return;
    m_firstFrameShown = true;
    // As before the scan when nothing waited: the downloads first.
    m_downloadManager->releaseQueue();
    if (m_scanAfterFirstFrame) {
        m_scanAfterFirstFrame = false;
        launchScanner(m_settings->libraryDirectory(), true);
    }
}

void FolionexApplication::doLogout()
{
    m_scanAfterFirstFrame = false;
    cancelScanPreparation();
    m_folderScanner->cancel();
    m_remoteAPI->doLogout();
    m_onlineLibrary->clear();
    m_librarySortFilterModel->setFilterString(QString());
    QSettings store;
    store.setValue(FirstLoginKey, true);
    store.remove(RefreshIncompleteKey);
}

// Refresh and folder scans.

void FolionexApplication::onTitlesRefreshFinished(bool success)
{
    // Pages of an account that has signed out meanwhile must not come back
    // on disk nor start a scan.
    if (!success || !m_remoteAPI->loggedIn())
        return;
    QSettings().remove(RefreshIncompleteKey);
    if (!m_isSyncing)
        m_migrationProvider->run();
    // Written on a worker: a large library's encoding and file would hold the
    // window for the time of a save.
    m_onlineLibrary->saveInBackground();
}

void FolionexApplication::onDataMigrationStarted()
{
    emit dataMigrationStarted();
}

void FolionexApplication::onDataMigrationFinished(MigrationDataResult result)
{
    if (result != MigrationDataResult::NothingMigrated)
        emit dataMigrationFinished();
    // The scan's preparation walks every file of the library on this thread:
    // at start, after the first frame.
    if (!m_firstFrameShown) {
        m_scanAfterFirstFrame = true;
        return;
    }
    launchScanner(m_settings->libraryDirectory(), true);
}

void FolionexApplication::launchScanner(const QString& folder, bool withUI)
{
    if (!QFileInfo::exists(folder)) {
        qDebug() << "FolionexApplication::launchScanner scan folder does not exist:" << folder;
        return;
    }
    // Its input names every file of the library: built a slice at a time,
    // so that the window keeps answering; a newer scan replaces it.
    cancelScanPreparation();
    m_scanPreparation = new FolderScanPreparation(m_onlineLibrary.get(), this);
    connect(m_scanPreparation, &FolderScanPreparation::prepared, this, [this, folder, withUI] {
        FolderScannerInfo info = m_scanPreparation->takeInfo();
        cancelScanPreparation();
        if (info.filesByHash.isEmpty())
            return;
        m_folderScanner->run(std::move(info), folder, withUI);
    });
    m_scanPreparation->start();
}

void FolionexApplication::cancelScanPreparation()
{
    if (!m_scanPreparation)
        return;
    m_scanPreparation->disconnect(this);
    m_scanPreparation->deleteLater();
    m_scanPreparation = nullptr;
}

void FolionexApplication::scanFolder(const QString& initialFolderPath, const QString& newFolderPath)
{
    const auto normalised = [](const QString& path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); };
    if (QFileInfo::exists(newFolderPath) && normalised(initialFolderPath) == normalised(newFolderPath))
        return;
    launchScanner(newFolderPath, true);
}

QUrl FolionexApplication::webPageUrl(const QString& page)
{
    QUrl url;
    if (page == QLatin1String("home"))
        url = StoreConfig::siteUrl();
    else if (page == QLatin1String("facebook"))
        url = StoreConfig::facebookUrl();
    else if (page == QLatin1String("twitter"))
        url = StoreConfig::twitterUrl();
    return StoreConfig::isAllowedRemoteUrl(url) ? url : QUrl();
}

bool FolionexApplication::openWebPage(const QString& page) const
{
    const QUrl url = webPageUrl(page);
    if (url.isEmpty()) {
        qDebug().nospace() << "ERROR: " << "Refused to open the web page " << page;
        return false;
    }
    return QDesktopServices::openUrl(url);
}

void FolionexApplication::onScanningChanged()
{
    const bool scanning = m_folderScanner->scanning();
    setIsFolderScanning(scanning);
    if (scanning)
        emit libraryScanningStarted();
    else
        emit libraryScanningFinished();
}

// The sync action.

void FolionexApplication::switchLibrarySync()
{
    if (m_isSyncing)
        switchLibrarySyncOff();
    else
        switchLibrarySyncOn();
}

void FolionexApplication::switchLibrarySyncOn()
{
    if (m_isSyncing)
        return;
    m_isSyncing = true; // announced once the question of free space is answered
    askIfNoSpace(
        [this] {
            // Connected before the refresh starts, so that no end can slip by.
            connect(m_remoteAPI.get(), &RemoteAPI::refreshLibraryFinished, this, &FolionexApplication::startSyncFiles,
                    Qt::UniqueConnection);
            // Only a running refresh ends with refreshLibraryFinished; title
            // information alone (a file started by hand) does not.
            if (!m_remoteAPI->isRefreshingLibrary()) {
                qDebug().noquote() << "INFO: Application: Start refreshing library";
                m_remoteAPI->refreshLibrary(1);
            }
            emit isSyncingChanged();
        },
        [this] {
            m_isSyncing = false;
            switchLibrarySyncOn();
        },
        [this] {
            m_isSyncing = false;
            emit isSyncingChanged();
        });
}

void FolionexApplication::startSyncFiles()
{
    disconnect(m_remoteAPI.get(), &RemoteAPI::refreshLibraryFinished, this, &FolionexApplication::startSyncFiles);
    if (!m_isSyncing)
        return;
    qDebug().noquote() << "INFO: Application: Start download all";
    askIfNoSpace(
        [this] {
            m_syncDownloading = true;
            if (m_onlineLibrary->noneSelected() || m_onlineLibrary->allSelected())
                m_onlineLibrary->downloadAll();
            else
                m_onlineLibrary->downloadSelected();
            if (!m_downloadManager->isAnyFileDowloading())
                switchLibrarySyncOff();
        },
        [this] { startSyncFiles(); }, [this] { switchLibrarySyncOff(); });
}

void FolionexApplication::switchLibrarySyncOff()
{
    if (!m_isSyncing)
        return;
    m_isSyncing = false;
    m_syncDownloading = false;
    // Always, so that a later sync never connects twice.
    disconnect(m_remoteAPI.get(), &RemoteAPI::refreshLibraryFinished, this, &FolionexApplication::startSyncFiles);
    m_downloadManager->stopSync();
    m_onlineLibrary->deselectAll();
    m_librarySortFilterModel->invalidate();
    emit isSyncingChanged();
}

void FolionexApplication::onAllDownloadsFinished()
{
    qDebug().noquote() << "INFO: Application: All downloads finished";
    // Downloads that end while the sync still refreshes or asks are not the sync's.
    if (m_isSyncing && !m_syncDownloading)
        return;
    const bool wasSyncing = m_isSyncing;
    switchLibrarySyncOff();
    if (wasSyncing)
        launchScanner(lastExistingDir(m_settings->libraryDirectory()), true);
}

void FolionexApplication::updateSyncLibraryActionText()
{
    if (!m_syncAction)
        return;
    const L10n texts;
    m_syncAction->setText(m_isSyncing ? texts.stopDownloading() : texts.downloadAll());
}

void FolionexApplication::onAnyItemSeleted()
{
    // Only the scenes leave the selection mode.
    if (m_librarySortFilterModel->isAnyFilteredSelected())
        m_isInSelectionMode = true;
    emit isInSelectionModeChanged();
}

void FolionexApplication::downloadSelected()
{
    askIfNoSpace([this] { m_onlineLibrary->downloadSelected(); }, [this] { downloadSelected(); });
}

void FolionexApplication::askIfNoSpace(std::function<void()> proceed, std::function<void()> retry,
                                       std::function<void()> cancel)
{
    const qint64 required = (m_onlineLibrary->noneSelected() || m_onlineLibrary->allSelected())
                                ? m_onlineLibrary->calcSizeOfNotDownloadedItems()
                                : m_onlineLibrary->calcSizeOfSelectedNotDownloadedItems();
    const qint64 available = bytesAvailableAt(lastExistingDir(m_settings->libraryDirectory()));
    if (available < 0 || available > required) {
        proceed();
        return;
    }

    // An earlier question still open is answered by this one: its operation
    // will not run.
    std::function<void()> replaced = std::move(m_freeSpaceCancel);
    m_freeSpaceRetry = nullptr;
    m_freeSpaceCancel = nullptr;
    if (replaced)
        replaced();

    QObject* dialog = rootItem(QStringLiteral("askFreeSpaceDialog"));
    if (!m_freeSpaceDialog && dialog) {
        m_freeSpaceDialog = std::make_unique<FreeSpaceWarningDialog>(dialog);
        connect(m_freeSpaceDialog.get(), &FreeSpaceWarningDialog::tryAgain, this,
                &FolionexApplication::onFreeSpaceTryAgain);
        connect(m_freeSpaceDialog.get(), &FreeSpaceWarningDialog::cancel, this,
                &FolionexApplication::onFreeSpaceCancel);
    }
    if (!m_freeSpaceDialog || !dialog) {
        // Nobody can be asked: the operation does not start.
        if (cancel)
            cancel();
        return;
    }
    m_freeSpaceRetry = std::move(retry);
    m_freeSpaceCancel = std::move(cancel);
    m_freeSpaceDialog->setSpaceRequired(required);
    m_freeSpaceDialog->setSpaceAvailable(available);
    m_freeSpaceDialog->open();
}

qint64 FolionexApplication::bytesAvailableAt(const QString& folder) const
{
    const QStorageInfo volume(folder);
    return volume.isValid() ? volume.bytesAvailable() : -1;
}

void FolionexApplication::onFreeSpaceTryAgain()
{
    std::function<void()> retry = std::move(m_freeSpaceRetry);
    m_freeSpaceRetry = nullptr;
    m_freeSpaceCancel = nullptr;
    if (retry)
        retry();
}

void FolionexApplication::onFreeSpaceCancel()
{
    std::function<void()> cancel = std::move(m_freeSpaceCancel);
    m_freeSpaceRetry = nullptr;
    m_freeSpaceCancel = nullptr;
    if (cancel)
        cancel();
}

// Errors.

void FolionexApplication::addError(LibraryErrorType::ErrorType type, const QString& text, qint64 index)
{
    m_errorsListModel->addError(type, text, index);
}

void FolionexApplication::handleDownloadFailedForItem(const LibraryItem* item, const QString& errorMessage)
{
    addError(LibraryErrorType::DownloadError, errorMessage, m_onlineLibrary->indexByLibraryItem(item));
}

QString FolionexApplication::collectionFailureText(const QString& text, const QString& name, const QString& why)
{
    return text.arg(name, why);
}

QString FolionexApplication::collectionName(const QString& collectionId) const
{
    const Collection* collection = m_customCollectionsModel->collectionById(collectionId);
    return collection ? collection->name() : L10n().unknown();
}

void FolionexApplication::onCollectionAddingFailed(const QString& why)
{
    if (why.isEmpty())
        return;
    addError(LibraryErrorType::GeneralError, L10n().failedToAddNewCollection().arg(why), -1);
}

void FolionexApplication::onCollectionRemovalFailed(const QString& collectionId, const QString& why)
{
    if (why.isEmpty())
        return;
    addError(LibraryErrorType::GeneralError,
             collectionFailureText(L10n().failedToRemoveCollection(), collectionName(collectionId), why), -1);
}

void FolionexApplication::onCollectionRenamingFailed(const QString& collectionId, const QString& why)
{
    if (why.isEmpty())
        return;
    addError(LibraryErrorType::GeneralError,
             collectionFailureText(L10n().failedToRenameCollection(), collectionName(collectionId), why), -1);
}

void FolionexApplication::onCollectionProductAddingFailed(const QString& collectionId, const QString& productId,
                                                          const QString& why)
{
    Q_UNUSED(productId)
    if (why.isEmpty())
        return;
    addError(LibraryErrorType::GeneralError,
             collectionFailureText(L10n().failedToAddProductToCollection(), collectionName(collectionId), why), -1);
}

void FolionexApplication::onCollectionProductRemovalFailed(const QString& collectionId, const QString& productId,
                                                           const QString& why)
{
    Q_UNUSED(productId)
    if (why.isEmpty())
        return;
    addError(LibraryErrorType::GeneralError,
             collectionFailureText(L10n().failedToRemoveProductFromCollection(), collectionName(collectionId), why),
             -1);
}

void FolionexApplication::onSettingsSaveFailed()
{
    addError(LibraryErrorType::GeneralError, L10n().settingsNotSaved(), -1);
}

void FolionexApplication::onLibraryCacheSaveFailed()
{
    addError(LibraryErrorType::GeneralError, L10n().libraryNotSaved(), -1);
}

void FolionexApplication::onCollectionsCacheSaveFailed()
{
    addError(LibraryErrorType::GeneralError, L10n().collectionsNotSaved(), -1);
}
