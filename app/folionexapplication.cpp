#include "folionexapplication.h"

#include "l10n.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "localeslistmodel.h"
#include "settings.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QRect>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTranslator>

namespace {

const QSize DefaultWindowSize(920, 700);
const QSize MinimumWindowSize(820, 440);

} // namespace

FolionexApplication::FolionexApplication(int& argc, char** argv)
    : SingleApplication(argc, argv) // 1. starts the single-instance watcher
{
    ApplicationContext::setInstance(this);

    // 2. The top-level objects, in this order. Later objects take their places:
    //  1 network access manager
    m_networkAccessManager = new QNetworkAccessManager(this);
    //  2 RemoteAPI(networkAccessManager)
    //  3 download manager
    m_downloadManager = std::make_unique<DownloadManager>();
    //  4 OnlineLibrary(libraryModelFormatFromArguments(arguments()))
    //  5 CustomCollectionsModel(libraryModelFormatFromArguments(arguments()), remoteAPI)
    //  6 LibrarySortFilterModel(collections)
    //  7 LibraryFilterModel(collections)
    //  8 CollectionSingleProductSource
    //  9 CollectionOnlineLibraryProductsSource(sortFilter)
    // 10 ManageCollectionsModel(collections)
    // 11 ErrorsListModel
    // 12 settings
    m_settings = std::make_unique<Settings>();
    // 13 main window
    m_mainView = std::make_unique<QQuickView>();
    // 14, 15 the update-question and free-space controllers stay null (on demand)
    // 16 ApplicationUpdater
    // 17 FolderScanner(this)
    // 18 DataMigrationProvider(settings)

    // 3.
    updateLocale(m_settings->locale());

    // 4. Connections 1-9: scanner, migration provider, check list, collections model.
    // 5. ManageCollectionsModel::setProductsSource(library-selection source).

    // A raised download limit starts queued files at once.
    connect(m_settings.get(), &Settings::simultaneousDownloadsRaised, m_downloadManager.get(),
            &DownloadManager::pickDownloadsFromQueue);

    // 6.
    connect(m_settings.get(), &Settings::loggingEnabledChanged, m_settings.get(), [](bool enabled) {
        qDebug().noquote().nospace() << "INFO: " << "Logging: " << (enabled ? "Enabled" : "Disabled");
    });

    // 7.
    addCustomFonts();

    // 8.
    QDir().mkpath(appDataFolder());

    // 9.
    registerTypes();

    // 10. Read once; later changes of the key do not change the property.
    m_isFirstLoginInfo = QSettings().value(QStringLiteral("firstLoginSettingsRefresh"), true).toBool();

    // 11. The proxy's source model, the filter list's library, search text -> deselectAll.
    // 12. The sync action.

    // 13. Context objects, in this order: "onlineLibrary", "customCollectionsModel",
    // "bookDetailsProductSource", "manageCollectionsModel", "libraryFilterModel",
    // "libraryModel", "downloadManager", "errorsListModel", then "app".
    QQmlContext* context = m_mainView->rootContext();
    context->setContextProperty(QStringLiteral("downloadManager"), m_downloadManager.get());
    context->setContextProperty(QStringLiteral("app"), this);

    // 14. Image provider "title".
    // 15. initPdfium: reader objects and the image provider "pdf".

    // 16.
    m_mainView->setSource(QUrl(QStringLiteral("qrc:/MainForm.qml")));

    // 17.
    m_mainView->setResizeMode(QQuickView::SizeRootObjectToView);
    m_mainView->setMinimumSize(MinimumWindowSize);
    m_mainView->setTitle(applicationName());
    m_mainView->installEventFilter(this);

    // 18. Connections 10-18.
    connect(this, &SingleApplication::raiseApp, this, &FolionexApplication::raiseApp);
    // 11 titlesRefreshResult, 12 refreshLibraryFinished, 13 libraryScanningFinished,
    // 14 loggedInChanged, 15 allDownloadsFinished, 16 downloadFailedForItem
    connect(this, &QCoreApplication::aboutToQuit, this, &FolionexApplication::onAboutToQuit);
    // 18 isAnyFilteredSelectedChanged

    // 19. Tray icon and menu.
    // 20. OnlineLibrary::load().
    // 21. CustomCollectionsModel::sync().

    // 22.
    restoreWindow();

    // 23. When signed in: DataMigrationProvider::run().
    // 24. When checkUpdateOnStart: updater initializeWithObject("askUpdateAppDialog"), checkUpdates(false).
}

FolionexApplication::~FolionexApplication()
{
    // 1. The viewer-question controller.
    // 2. PdfImageProvider::clearCache().
    // 3.
    m_translator.reset();
    // 4. Tray menu, contents model, document model (with the search engine).
    // 5. Migration provider, folder scanner, updater, free-space controller,
    //    update-question controller, then:
    m_mainView.reset(); // with its engine, the scenes and the image providers
    m_settings.reset();
    //    error list, check list, library-selection source, single-product source,
    //    filter list, sort and filter model, collections model (saves its cache),
    //    library list model, then:
    m_downloadManager.reset();
    //    store client.
    ApplicationContext::setInstance(nullptr);
    // 6. ~SingleApplication stops the watcher; Qt then deletes the children
    //    (network access manager, sync action, tray icon).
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
    // Routed to ErrorsListModel::addError once the error list exists.
    Q_UNUSED(errorType)
    Q_UNUSED(message)
    Q_UNUSED(index)
}

void FolionexApplication::askActionOnUpdateFile(LibraryFile* file)
{
    // Opens "askUpdateFileDialog" once its controller exists.
    Q_UNUSED(file)
}

void FolionexApplication::askDeleteConfirmation(LibraryFile* file)
{
    // Opens "askDeleteDialog" once library files exist.
    Q_UNUSED(file)
}

void FolionexApplication::askTheViewerPreference()
{
    // Opens "pdfChooseDialog" once its controller exists.
}

void FolionexApplication::showDocumentInTheInternalViewer(const QString& path)
{
    // Opens "pdfViewer" once the reader exists.
    Q_UNUSED(path)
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
    const QString folder = lastExistingDir(dir);
    QTemporaryFile probe(folder + QStringLiteral("/temp_XXXXXX"));
    const bool created = probe.open();
    return created && QDir::isAbsolutePath(folder);
}

void FolionexApplication::raiseApp()
{
    // A window hidden to the tray comes back in the state it had.
    if (!m_mainView->isVisible()) {
        if (m_mainView->windowStates() & Qt::WindowMaximized)
            m_mainView->showMaximized();
        else
            m_mainView->show();
    }
    m_mainView->raise();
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
    QLocale::setDefault(QLocale(locale));
    m_mainView->engine()->retranslate();
    return true;
}

bool FolionexApplication::eventFilter(QObject* watched, QEvent* event)
{
    return SingleApplication::eventFilter(watched, event);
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
    // 2. Pointer types of the properties. Later: RemoteAPI*, ApplicationUpdater*,
    //    FolderScanner*, OnlineLibrary*, MigrationDataResult.
    qRegisterMetaType<QQuickView*>();
    qRegisterMetaType<Settings*>("Settings *");
    qRegisterMetaType<QAction*>();
    // 3. QML types, in this order; Collection (first), LibraryFilterType (after
    //    LibraryItem) and LibraryErrorType (ErrorsListModel, after that) come
    //    with their classes.
    Settings::declareQML();
    LibraryFile::declareQML();
    LibraryItem::declareQML();
    LocalesListModel::declareQML();
    L10n::declareQML();
}

void FolionexApplication::restoreWindow()
{
    const QSettings store;
    if (store.value(QStringLiteral("maximized")).toBool()) {
        m_mainView->showMaximized();
        return;
    }
    const QVariant geometry = store.value(QStringLiteral("geometry"));
    if (geometry.type() == QVariant::Rect)
        m_mainView->setGeometry(geometry.toRect());
    else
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
    // 4. FolderScanner::cancel().
    // 5. OnlineLibrary::save().
}
