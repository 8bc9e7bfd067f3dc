/*
 * Fakes of the objects the program's QML scenes reach through context properties: a remote API,
 * list models of files, errors and library products, an online library, an updater and an
 * application object that publishes them all. The actions mostly append a line to a calls list for
 * the tests to read, and the setters emit only on a real change. The models make their rows from
 * their numbers (ids from 1000) and report resets, insertions and data changes to the views.
 * publish() also builds the real PDF reader objects, only on the first call that has an engine,
 * and the destructor takes them down in a set order.
 */
#include "scenefakes.h"

#include "contenttablemodel.h"
#include "customcollectionsmodel.h"
#include "libraryfiltermodel.h"
#include "managecollectionsmodel.h"
#include "pdfdocumentdatamodel.h"
#include "pdfimageprovider.h"
#include "pdfsearchengine.h"
#include "readerpublishing.h"

#include <QAction>
#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>

void FakeRemoteAPI::setLoggedIn(bool loggedIn)
{
    // Emits only on a real change, so bindings see one signal per change.
    if (loggedIn == m_loggedIn)
        return;
    m_loggedIn = loggedIn;
    emit loggedInChanged();
}

void FakeRemoteAPI::setIsRefreshing(bool refreshing)
{
    if (refreshing == m_isRefreshing)
        return;
    m_isRefreshing = refreshing;
    emit isRefreshingChanged(refreshing);
}

void FakeRemoteAPI::setIsRefreshingLibrary(bool refreshing)
{
    if (refreshing == m_isRefreshingLibrary)
        return;
    m_isRefreshingLibrary = refreshing;
    emit isRefreshingLibraryChanged(refreshing);
}

void FakeRemoteAPI::startRefresh()
{
    // finishRefresh() clears both flags before emitting refreshLibraryFinished, so its handlers
    // already see the refresh as over.
    setIsRefreshing(true);
    setIsRefreshingLibrary(true);
}

void FakeRemoteAPI::refreshLibrary(int page)
{
    // Records the call and nothing more: no refresh state changes.
    calls << QStringLiteral("refreshLibrary(%1)").arg(page);
}

void FakeRemoteAPI::doGetKey(const QString& email, const QString& password)
{
    calls << QStringLiteral("doGetKey(%1, %2)").arg(email, password);
}

void FakeRemoteAPI::validateLogin(const QString& email, const QString& password)
{
    calls << QStringLiteral("validateLogin(%1, %2)").arg(email, password);
}

void FakeRemoteAPI::finishRefresh(bool success)
{
    setIsRefreshing(false);
    setIsRefreshingLibrary(false);
    emit refreshLibraryFinished(success);
}

int FakeFilesModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: no row has children.
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant FakeFilesModel::data(const QModelIndex& index, int role) const
{
    // Rows out of range give an invalid value.
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case ServerFileNameRole:
        return row.serverFileName;
    case LocalFileNameRole:
        return row.localFileName;
    case FileStatusRole:
        return row.status;
    case DownloadProgressRole:
        return row.progress;
    case FileObjectRole:
        // Handed out as a QObject* so that QML can use the file object.
        return QVariant::fromValue<QObject*>(row.file);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> FakeFilesModel::roleNames() const
{
    return {{ServerFileNameRole, "serverFileName"}, {LocalFileNameRole, "localFileName"},
            {FileStatusRole, "fileStatus"},         {DownloadProgressRole, "downloadProgress"},
            {FileObjectRole, "fileObject"}};
}

// Replaces every row by count new rows named file-0.pdf onward, each with a new file object owned
// by the model and default status and progress.
void FakeFilesModel::setFiles(int count)
{
    beginResetModel();
    // The old rows are kept so that their file objects can be deleted after the reset.
    const QList<Row> old = m_rows;
    m_rows.clear();
    for (int i = 0; i < count; ++i) {
        Row row;
        row.serverFileName = QStringLiteral("file-%1.pdf").arg(i);
        row.file = new FakeLibraryFile(this);
        m_rows << row;
    }
    endResetModel();
    // After the views have let go of them.
    for (const Row& row : old)
        row.file->deleteLater();
}

void FakeFilesModel::setFile(int row, int status, double progress, const QString& localFileName)
{
    // Rows out of range are ignored.
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].status = status;
    m_rows[row].progress = progress;
    m_rows[row].localFileName = localFileName;
    // Reports only the three roles that changed, for that one row.
    emit dataChanged(index(row), index(row), {FileStatusRole, DownloadProgressRole, LocalFileNameRole});
}

QObject* FakeFilesModel::file(int row) const
{
    // Null for rows out of range.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).file : nullptr;
}

// One product item and one files model, handed out for every row.
FakeOnlineLibrary::FakeOnlineLibrary(QObject* parent)
    : QObject(parent)
    , m_product(new FakeLibraryItem(this))
    , m_files(new FakeFilesModel(this))
{
}

QVariant FakeOnlineLibrary::get(int row, const QByteArray& role) const
{
    // Only rows below m_count exist.
    if (row < 0 || row >= m_count)
        return QVariant();
    if (role == "productId")
        return QString::number(1000 + row);
    // A "title" in m_roles replaces "Title n" for every row.
    if (role == "title")
        return m_roles.value(QStringLiteral("title"), QStringLiteral("Title %1").arg(row));
    if (role == "libraryItemObject")
        return QVariant::fromValue<QObject*>(m_product);
    if (role == "filesModel")
        return QVariant::fromValue<QObject*>(m_files);
    // Any other role comes from m_roles by name, invalid when absent.
    return m_roles.value(QString::fromLatin1(role));
}

int FakeErrorsListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant FakeErrorsListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case ErrorTextRole:
        return row.text;
    case ErrorItemIndexRole:
        return row.index;
    case ErrorTypeRole:
        return row.type;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> FakeErrorsListModel::roleNames() const
{
    return {{ErrorTextRole, "errorText"}, {ErrorItemIndexRole, "errorItemIndex"}, {ErrorTypeRole, "errorType"}};
}

void FakeErrorsListModel::addError(int type, const QString& text, int index)
{
    // Inserts one row at the end: first and last are both the old size.
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
    m_rows.append({type, text, index});
    endInsertRows();
}

void FakeErrorsListModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void FakeUpdater::reset()
{
    // Returns the four properties to their idle values, by name.
    setProperty("downloading", false);
    setProperty("progress", 0);
    setProperty("installerPath", QString());
    setProperty("failure", QString());
}

int FakeLibraryModel::rowCount(const QModelIndex& parent) const
{
    // The row count is m_rows, not the size of m_products, which only grows.
    return parent.isValid() ? 0 : m_rows;
}

QVariant FakeLibraryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return QVariant();
    const Product& product = m_products.at(index.row());
    switch (role) {
    case TitleRole:
        // Text taken from the row: row 2 is "Product 2", with id "1002".
        return QStringLiteral("Product %1").arg(index.row());
    case ProductIdRole:
        return QString::number(1000 + index.row());
    case PublisherRole:
        return QStringLiteral("Publisher %1").arg(index.row());
    case RuleSystemRole:
        return QStringLiteral("Rules %1").arg(index.row());
    case ThumbURLRole:
    case CoverURLRole:
        // No thumbnail and no cover.
        return QString();
    case SelectedForSyncRole:
        return product.selected;
    case FilesModelRole:
        return QVariant::fromValue<QObject*>(product.files);
    case LibraryItemObjectRole:
        return QVariant::fromValue<QObject*>(product.item);
    default:
        return QVariant();
    }
}

bool FakeLibraryModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the sync selection can be written; anything else, or a row out of range, returns false.
    if (!index.isValid() || index.row() >= m_rows || role != SelectedForSyncRole)
        return false;
    // Stored on the product, which outlives a shrinking row count, so the selection comes back
    // when the rows grow again.
    m_products[index.row()].selected = value.toBool();
    emit dataChanged(index, index, {SelectedForSyncRole});
    return true;
}

QHash<int, QByteArray> FakeLibraryModel::roleNames() const
{
    return {{TitleRole, "title"},
            {ProductIdRole, "productId"},
            {PublisherRole, "publisher"},
            {RuleSystemRole, "ruleSystem"},
            {ThumbURLRole, "thumbURL"},
            {CoverURLRole, "coverURL"},
            {SelectedForSyncRole, "selectedForSync"},
            {FilesModelRole, "filesModel"},
            {LibraryItemObjectRole, "libraryItemObject"}};
}

QObject* FakeLibraryModel::filesModel(int row) const
{
    return row >= 0 && row < m_rows ? m_products.at(row).files : nullptr;
}

QObject* FakeLibraryModel::libraryItem(int row) const
{
    return row >= 0 && row < m_rows ? m_products.at(row).item : nullptr;
}

void FakeLibraryModel::setRowCount(int rows)
{
    // An unchanged count neither resets nor emits.
    if (rows == m_rows)
        return;
    beginResetModel();
    while (m_products.size() < rows)
        m_products.append({new FakeFilesModel(this), new FakeLibraryItem(this), false});
    m_rows = rows;
    endResetModel();
    emit rowCountChanged();
}

FakeApplication::FakeApplication(QObject* parent)
    : QObject(parent)
    , m_remoteAPI(new FakeRemoteAPI(this))
    , m_settings(new Settings(this))
    , m_folderScanner(new FakeFolderScanner(this))
    , m_updater(new FakeUpdater(this))
    , m_downloadManager(new FakeDownloadManager(this))
    , m_onlineLibrary(new FakeOnlineLibrary(this))
    , m_libraryModel(new FakeLibraryModel(this))
    , m_errorsListModel(new FakeErrorsListModel(this))
    , m_bookDetailsProductSource(new FakeProductSource(this))
    , m_customCollectionsModel(new FakeCollectionsModel(this))
    , m_syncAction(new QAction(this))
    , m_emptyCollections(new CustomCollectionsModel(ModelFormat::Text, nullptr, this))
    , m_libraryFilterModel(new LibraryFilterModel(m_emptyCollections, this))
    , m_manageCollectionsModel(new ManageCollectionsModel(m_emptyCollections, this))
{
    // Triggering the sync action only records the call.
    connect(m_syncAction, &QAction::triggered, this, [this] { calls << QStringLiteral("syncAction.trigger()"); });
}

FakeApplication::~FakeApplication()
{
    // The model stops a running count and lets go of the provider.
    m_pdfDocumentModel.reset();
    if (m_pdfImageProvider)
        m_pdfImageProvider->setContentModel(nullptr);
    m_pdfContentsModel.reset();
}

void FakeApplication::setViewer(QObject* viewer)
{
    // Emits only on a real change.
    if (viewer == m_viewer)
        return;
    m_viewer = viewer;
    emit viewerChanged();
}

void FakeApplication::bookChanged(const QString& filename)
{
    calls << QStringLiteral("bookChanged(%1)").arg(filename);
    // The reader's image provider switches to the book only once publish() has made it.
    if (m_pdfImageProvider)
        m_pdfImageProvider->switchToBook(filename);
    if (m_viewer) {
        // Called by name, since the viewer is a QML object; the file name goes as a QVariant.
        QMetaObject::invokeMethod(m_viewer, "show");
        QMetaObject::invokeMethod(m_viewer, "setFileName", Q_ARG(QVariant, filename));
    }
    emit thePdfBookIsOpened();
}

void FakeApplication::openExternalPdfDocument()
{
    calls << QStringLiteral("openExternalPdfDocument()");
    // Without an external file only the call is recorded.
    if (!m_externalPdfFile.isEmpty())
        bookChanged(m_externalPdfFile);
}

QString FakeApplication::applicationName() const
{
    return QCoreApplication::applicationName();
}

QString FakeApplication::applicationVersion() const
{
    return QCoreApplication::applicationVersion();
}

void FakeApplication::doLogout()
{
    calls << QStringLiteral("doLogout()");
    // The fake API emits loggedInChanged if it was logged in.
    m_remoteAPI->setLoggedIn(false);
}

bool FakeApplication::openStorePage(const QString& path)
{
    calls << QStringLiteral("openStorePage(%1)").arg(path);
    return true;
}

bool FakeApplication::isDirWritable(const QString& dir)
{
    calls << QStringLiteral("isDirWritable(%1)").arg(dir);
    // Every folder is writable unless the test has listed it.
    return !unwritableDirs.contains(dir);
}

QString FakeApplication::lastExistingDir(const QString& path)
{
    calls << QStringLiteral("lastExistingDir(%1)").arg(path);
    // Returns the path unchanged.
    return path;
}

QString FakeApplication::selectFolderDialog(const QString& initialDir)
{
    calls << QStringLiteral("selectFolderDialog(%1)").arg(initialDir);
    return chosenFolder;
}

void FakeApplication::scanFolder(const QString& initialFolderPath, const QString& newFolderPath)
{
    calls << QStringLiteral("scanFolder(%1, %2)").arg(initialFolderPath, newFolderPath);
}

bool FakeApplication::openWebPage(const QString& page)
{
    calls << QStringLiteral("openWebPage(%1)").arg(page);
    return true;
}

void FakeApplication::resetSettings()
{
    // Empties the program's stored settings, then reloads the settings object from that empty
    // store.
    QSettings().clear();
    m_settings->load();
}

void FakeApplication::publish(QQmlContext* context)
{
    context->setContextProperty(QStringLiteral("onlineLibrary"), m_onlineLibrary);
    context->setContextProperty(QStringLiteral("customCollectionsModel"), m_customCollectionsModel);
    context->setContextProperty(QStringLiteral("bookDetailsProductSource"), m_bookDetailsProductSource);
    context->setContextProperty(QStringLiteral("manageCollectionsModel"), m_manageCollectionsModel);
    context->setContextProperty(QStringLiteral("libraryFilterModel"), m_libraryFilterModel);
    context->setContextProperty(QStringLiteral("libraryModel"), m_libraryModel);
    context->setContextProperty(QStringLiteral("downloadManager"), m_downloadManager);
    context->setContextProperty(QStringLiteral("errorsListModel"), m_errorsListModel);
    context->setContextProperty(QStringLiteral("app"), this);

    // Without an engine, or once the reader objects exist, only the context properties are set
    // again.
    if (!context->engine() || m_pdfImageProvider)
        return;
    // Registers the uint16_t type under that name with the meta-type system.
    qRegisterMetaType<uint16_t>("uint16_t");
    auto* provider = new PdfImageProvider();
    m_pdfImageProvider = provider;
    m_pdfContentsModel = std::make_unique<ContentTableModel>();
    // The provider gets the contents model before the document model is made over it.
    provider->setContentModel(m_pdfContentsModel.get());
    m_pdfDocumentModel = std::make_unique<PdfDocumentDataModel>(provider);
    auto* searchEngine = new PdfSearchEngine(m_pdfDocumentModel.get());
    publishReaderObjects(context->engine(), provider, m_pdfDocumentModel.get(), searchEngine,
                         m_pdfContentsModel.get());
}
