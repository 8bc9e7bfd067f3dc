#include "scenefakes.h"

#include "contenttablemodel.h"
#include "pdfdocumentdatamodel.h"
#include "pdfimageprovider.h"
#include "pdfsearchengine.h"
#include "readerpublishing.h"

#include <QAction>
#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>

void FakeRemoteAPI::setLoggedIn(bool loggedIn)
{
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

void FakeRemoteAPI::refreshLibrary(int page)
{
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
    emit refreshLibraryFinished(success);
}

QVariant FakeOnlineLibrary::get(int row, const QByteArray& role) const
{
    if (role == "productId")
        return QString::number(1000 + row);
    if (role == "title")
        return QStringLiteral("Title %1").arg(row);
    return QVariant();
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
    setProperty("downloading", false);
    setProperty("progress", 0);
    setProperty("installerPath", QString());
    setProperty("failure", QString());
}

int FakeLibraryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant FakeLibraryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return QVariant();
    if (role == TitleRole)
        return QStringLiteral("Product %1").arg(index.row());
    if (role == ProductIdRole)
        return QString::number(1000 + index.row());
    return QVariant();
}

QHash<int, QByteArray> FakeLibraryModel::roleNames() const
{
    return {{TitleRole, "title"}, {ProductIdRole, "productId"}};
}

void FakeLibraryModel::setRowCount(int rows)
{
    if (rows == m_rows)
        return;
    beginResetModel();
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
{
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
    if (viewer == m_viewer)
        return;
    m_viewer = viewer;
    emit viewerChanged();
}

void FakeApplication::bookChanged(const QString& filename)
{
    calls << QStringLiteral("bookChanged(%1)").arg(filename);
    if (m_pdfImageProvider)
        m_pdfImageProvider->switchToBook(filename);
    if (m_viewer) {
        QMetaObject::invokeMethod(m_viewer, "show");
        QMetaObject::invokeMethod(m_viewer, "setFileName", Q_ARG(QVariant, filename));
    }
    emit thePdfBookIsOpened();
}

void FakeApplication::openExternalPdfDocument()
{
    calls << QStringLiteral("openExternalPdfDocument()");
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
    m_remoteAPI->setLoggedIn(false);
}

bool FakeApplication::isDirWritable(const QString& dir)
{
    calls << QStringLiteral("isDirWritable(%1)").arg(dir);
    return true;
}

QString FakeApplication::lastExistingDir(const QString& path)
{
    calls << QStringLiteral("lastExistingDir(%1)").arg(path);
    return path;
}

QString FakeApplication::selectFolderDialog(const QString& initialDir)
{
    calls << QStringLiteral("selectFolderDialog(%1)").arg(initialDir);
    return initialDir;
}

void FakeApplication::scanFolder(const QString& initialFolderPath, const QString& newFolderPath)
{
    calls << QStringLiteral("scanFolder(%1, %2)").arg(initialFolderPath, newFolderPath);
}

void FakeApplication::publish(QQmlContext* context)
{
    context->setContextProperty(QStringLiteral("onlineLibrary"), m_onlineLibrary);
    context->setContextProperty(QStringLiteral("customCollectionsModel"), m_customCollectionsModel);
    context->setContextProperty(QStringLiteral("bookDetailsProductSource"), m_bookDetailsProductSource);
    context->setContextProperty(QStringLiteral("libraryModel"), m_libraryModel);
    context->setContextProperty(QStringLiteral("downloadManager"), m_downloadManager);
    context->setContextProperty(QStringLiteral("errorsListModel"), m_errorsListModel);
    context->setContextProperty(QStringLiteral("app"), this);

    if (!context->engine() || m_pdfImageProvider)
        return;
    qRegisterMetaType<uint16_t>("uint16_t");
    auto* provider = new PdfImageProvider();
    m_pdfImageProvider = provider;
    m_pdfContentsModel = std::make_unique<ContentTableModel>();
    provider->setContentModel(m_pdfContentsModel.get());
    m_pdfDocumentModel = std::make_unique<PdfDocumentDataModel>(provider);
    auto* searchEngine = new PdfSearchEngine(m_pdfDocumentModel.get());
    publishReaderObjects(context->engine(), provider, m_pdfDocumentModel.get(), searchEngine,
                         m_pdfContentsModel.get());
}
