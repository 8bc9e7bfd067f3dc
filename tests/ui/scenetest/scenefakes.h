#pragma once

#include "pdfimageprovider.h"
#include "settings.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class ContentTableModel;
class CustomCollectionsModel;
class LibraryFilterModel;
class ManageCollectionsModel;
class PdfDocumentDataModel;
class PdfSearchEngine;
class QAction;
class QQmlContext;

// Small stand-ins of the program's context objects for Qt Quick scene tests:
// the same names of properties, functions and signals the scenes use, with
// the calls recorded in `calls` ("name(arguments)") and the state settable
// from the test. Scene issues add the members their scenes use.

class FakeRemoteAPI : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loggedIn READ loggedIn WRITE setLoggedIn NOTIFY loggedInChanged)
    Q_PROPERTY(QString nameSurname MEMBER m_nameSurname NOTIFY nameSurnameChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing WRITE setIsRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(bool isRefreshingLibrary READ isRefreshingLibrary WRITE setIsRefreshingLibrary NOTIFY
                   isRefreshingLibraryChanged)
    Q_PROPERTY(QStringList calls MEMBER calls)

public:
    using QObject::QObject;

    bool loggedIn() const { return m_loggedIn; }
    void setLoggedIn(bool loggedIn);
    bool isRefreshing() const { return m_isRefreshing; }
    void setIsRefreshing(bool refreshing);
    bool isRefreshingLibrary() const { return m_isRefreshingLibrary; }
    void setIsRefreshingLibrary(bool refreshing);
    // A library refresh starts as the store client starts one: both flags.
    Q_INVOKABLE void startRefresh();

    Q_INVOKABLE void refreshLibrary(int page = 1);
    Q_INVOKABLE void doLogin(const QString& key) { calls << QStringLiteral("doLogin(%1)").arg(key); }
    Q_INVOKABLE void doGetKey(const QString& email, const QString& password);
    Q_INVOKABLE void validateLogin(const QString& email, const QString& password);
    Q_INVOKABLE void doLogout() { calls << QStringLiteral("doLogout()"); }
    // A refresh ends as the store client ends one: neither flag, then the end.
    Q_INVOKABLE void finishRefresh(bool success);

    QStringList calls;

signals:
    void loginSucceeded();
    void loginFailed(QString message);
    void getKeySucceeded(QString key);
    void getKeyFailed(QString message);
    void validationLoginSucceeded();
    void validationLoginFailed(QString message);
    void nameSurnameChanged();
    void loggedInChanged();
    void refreshLibraryFinished(bool success);
    void isRefreshingChanged(bool isRefreshing);
    void isRefreshingLibraryChanged(bool isRefreshingLibrary);

private:
    bool m_loggedIn = false;
    bool m_isRefreshing = false;
    bool m_isRefreshingLibrary = false;
    QString m_nameSurname;
};

class FakeFolderScanner : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool withUI MEMBER m_withUI NOTIFY withUIChanged)
    Q_PROPERTY(bool scanning MEMBER m_scanning NOTIFY scanningChanged)

public:
    using QObject::QObject;

signals:
    void withUIChanged();
    void scanningChanged();

private:
    bool m_withUI = true;
    bool m_scanning = false;
};

class FakeDownloadManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int downloadsRemain MEMBER m_downloadsRemain NOTIFY downloadsRemainChanged)

public:
    using QObject::QObject;

signals:
    void downloadsRemainChanged();
    void allDownloadsFinished();
    void downloadFailedForItem(QObject* libraryItem, QString errorMessage);

private:
    int m_downloadsRemain = 0;
};

// The error list: rows added by the test with addError().
class FakeErrorsListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles { ErrorTextRole = Qt::UserRole + 1, ErrorItemIndexRole, ErrorTypeRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Appends a row without announcing it on the status bar.
    Q_INVOKABLE void addError(int type, const QString& text, int index);
    Q_INVOKABLE void clear();

signals:
    void errorAdded(QString message);

private:
    struct Row
    {
        int type;
        QString text;
        int index;
    };
    QList<Row> m_rows;
};

// The application updater: its state set by the test.
class FakeUpdater : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool checking MEMBER m_checking NOTIFY checkingChanged)
    Q_PROPERTY(bool downloading MEMBER m_downloading NOTIFY downloadingChanged)
    Q_PROPERTY(int progress MEMBER m_progress NOTIFY progressChanged)
    Q_PROPERTY(QString installerPath MEMBER m_installerPath NOTIFY installerPathChanged)
    Q_PROPERTY(QString failure MEMBER m_failure NOTIFY failureChanged)

public:
    using QObject::QObject;

    Q_INVOKABLE void reset();

signals:
    void checkingChanged();
    void downloadingChanged();
    void progressChanged();
    void installerPathChanged();
    void failureChanged();

private:
    bool m_checking = false;
    bool m_downloading = false;
    int m_progress = 0;
    QString m_installerPath;
    QString m_failure;
};

// One file of a product: its actions recorded in `calls`.
class FakeLibraryFile : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList calls MEMBER calls)

public:
    using QObject::QObject;

    Q_INVOKABLE void startDownload() { calls << QStringLiteral("startDownload()"); }
    Q_INVOKABLE void cancelDownload() { calls << QStringLiteral("cancelDownload()"); }
    Q_INVOKABLE void askAndDeleteFile() { calls << QStringLiteral("askAndDeleteFile()"); }
    Q_INVOKABLE void updateDownload() { calls << QStringLiteral("updateDownload()"); }
    Q_INVOKABLE void openInDefaultViewer() { calls << QStringLiteral("openInDefaultViewer()"); }

    QStringList calls;
};

// A product's file list: rows set by the test, each with its own file, and
// the product-level flags the library views read, settable.
class FakeFilesModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool oneFileDownloaded MEMBER m_oneFileDownloaded NOTIFY changed)
    Q_PROPERTY(bool anyFilesDownloaded MEMBER m_anyFilesDownloaded NOTIFY changed)
    Q_PROPERTY(bool anyFileIsDownloading MEMBER m_anyFileIsDownloading NOTIFY changed)
    Q_PROPERTY(bool anyFileIsErrored MEMBER m_anyFileIsErrored NOTIFY changed)
    Q_PROPERTY(bool anyFileUpdateAvailable MEMBER m_anyFileUpdateAvailable NOTIFY changed)
    Q_PROPERTY(float totalDownloadProgress MEMBER m_totalDownloadProgress NOTIFY changed)
    Q_PROPERTY(QString lastError MEMBER m_lastError NOTIFY changed)

public:
    enum Roles { ServerFileNameRole = Qt::UserRole + 1, LocalFileNameRole, FileStatusRole, DownloadProgressRole,
                 FileObjectRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // count files "file-<row>.pdf", not downloaded, without local names.
    Q_INVOKABLE void setFiles(int count);
    Q_INVOKABLE void setFile(int row, int status, double progress = 0, const QString& localFileName = QString());
    Q_INVOKABLE QObject* file(int row) const;

signals:
    void changed();

private:
    bool m_oneFileDownloaded = false;
    bool m_anyFilesDownloaded = false;
    bool m_anyFileIsDownloading = false;
    bool m_anyFileIsErrored = false;
    bool m_anyFileUpdateAvailable = false;
    float m_totalDownloadProgress = 0;
    QString m_lastError;

    struct Row
    {
        QString serverFileName;
        QString localFileName;
        int status = 0;
        double progress = 0;
        FakeLibraryFile* file = nullptr;
    };
    QList<Row> m_rows;
};

// A product: what the details scene reads of it beyond the roles, and its
// actions, recorded.
class FakeLibraryItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString downloadedDate MEMBER m_downloadedDate NOTIFY downloadedDateUpdated)
    Q_PROPERTY(QStringList calls MEMBER calls)

public:
    using QObject::QObject;

    Q_INVOKABLE void downloadAllFiles() { calls << QStringLiteral("downloadAllFiles()"); }
    Q_INVOKABLE void updateAllFiles() { calls << QStringLiteral("updateAllFiles()"); }
    Q_INVOKABLE void openOneFile() { calls << QStringLiteral("openOneFile()"); }

    QStringList calls;

signals:
    void downloadedDateUpdated();

private:
    QString m_downloadedDate;
};

// The library list model: rows "Title <row>" with product ids "<1000 + row>"
// up to `count`; every row's product is the one `product` with the files of
// `files` and the fixed texts of roleValue().
class FakeOnlineLibrary : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool noneSelected MEMBER m_noneSelected NOTIFY selectedForSyncUpdated)
    Q_PROPERTY(bool anyItemUpdateAvailable MEMBER m_anyItemUpdateAvailable NOTIFY anyItemUpdateAvailableChanged)
    Q_PROPERTY(int count MEMBER m_count)
    Q_PROPERTY(QObject* product READ product CONSTANT)
    Q_PROPERTY(QObject* files READ files CONSTANT)
    Q_PROPERTY(QVariantMap roles MEMBER m_roles)

public:
    explicit FakeOnlineLibrary(QObject* parent = nullptr);

    Q_INVOKABLE QVariant get(int row, const QByteArray& role) const;
    // The library holds `count` products.
    Q_INVOKABLE int rowCount() const { return m_count; }

    QObject* product() const { return m_product; }
    QObject* files() const { return m_files; }

signals:
    void selectedForSyncUpdated();
    void anyItemUpdateAvailableChanged();

private:
    bool m_noneSelected = true;
    bool m_anyItemUpdateAvailable = false;
    int m_count = 1000;
    FakeLibraryItem* m_product;
    FakeFilesModel* m_files;
    // Texts of other roles by name; set by the test.
    QVariantMap m_roles;
};

// The sort and filter model of the library views: rowCount rows "Product
// <row>" with a file list and a product each; a view row maps to the library
// row + 100, so tests see the mapping. The selection is writable per row.
class FakeLibraryModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int rowCount READ rowCountProperty WRITE setRowCount NOTIFY rowCountChanged)
    Q_PROPERTY(int filter MEMBER m_filter NOTIFY filterTypeChanged)
    Q_PROPERTY(QByteArray sortRole MEMBER m_sortRole)
    Q_PROPERTY(QString filterString MEMBER m_filterString NOTIFY filterStringChanged)
    Q_PROPERTY(bool isAllFilteredSelected MEMBER m_isAllFilteredSelected NOTIFY isAllFilteredSelectedChanged)
    Q_PROPERTY(QStringList calls MEMBER calls)

public:
    enum Roles {
        TitleRole = Qt::UserRole + 1,
        ProductIdRole,
        PublisherRole,
        RuleSystemRole,
        ThumbURLRole,
        CoverURLRole,
        SelectedForSyncRole,
        FilesModelRole,
        LibraryItemObjectRole,
    };

    explicit FakeLibraryModel(QObject* parent = nullptr) : QAbstractListModel(parent) { setRowCount(3); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    int rowCountProperty() const { return m_rows; }
    void setRowCount(int rows);

    Q_INVOKABLE int rowToSource(int row) const { return row + 100; }
    Q_INVOKABLE int size() const { return m_rows; }
    Q_INVOKABLE void selectFiltered() { calls << QStringLiteral("selectFiltered()"); }
    Q_INVOKABLE void unselectFiltered() { calls << QStringLiteral("unselectFiltered()"); }
    Q_INVOKABLE QObject* filesModel(int row) const;
    Q_INVOKABLE QObject* libraryItem(int row) const;

    QStringList calls;

signals:
    void rowCountChanged();
    void filterTypeChanged();
    void filterStringChanged();
    void isAllFilteredSelectedChanged();

private:
    struct Product
    {
        FakeFilesModel* files = nullptr;
        FakeLibraryItem* item = nullptr;
        bool selected = false;
    };

    int m_rows = 0;
    QList<Product> m_products;
    int m_filter = 1;
    QByteArray m_sortRole;
    QString m_filterString;
    bool m_isAllFilteredSelected = false;
};

class FakeProductSource : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList calls MEMBER calls)

public:
    using QObject::QObject;

    Q_INVOKABLE void setProductId(const QVariant& productId)
    {
        calls << QStringLiteral("setProductId(%1)").arg(productId.toString());
    }

    QStringList calls;
};

class FakeCollectionsModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList calls MEMBER calls)

public:
    using QObject::QObject;

    Q_INVOKABLE void sync() { calls << QStringLiteral("sync()"); }
    Q_INVOKABLE QObject* collectionById(const QString& collectionId) const
    {
        Q_UNUSED(collectionId)
        return nullptr;
    }

    QStringList calls;

signals:
    void collectionAddingFailed();
    void collectionRemovalFailed();
    void collectionRenamingFailed();
    // The list model's signals the collection dialog follows.
    void rowsRemoved();
    void modelReset();
};

// The application object ("app").
class FakeApplication : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* remoteAPI READ remoteAPI CONSTANT)
    Q_PROPERTY(Settings* settings READ settings CONSTANT)
    Q_PROPERTY(QObject* folderScanner READ folderScanner CONSTANT)
    Q_PROPERTY(QObject* updater READ updater CONSTANT)
    Q_PROPERTY(QObject* downloadManager READ downloadManager CONSTANT)
    Q_PROPERTY(QObject* onlineLibrary READ onlineLibrary CONSTANT)
    Q_PROPERTY(QObject* mainView READ mainView CONSTANT)
    Q_PROPERTY(QAction* syncAction READ syncAction CONSTANT)
    Q_PROPERTY(bool isSyncing MEMBER m_isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(bool isFirstLoginInfo MEMBER m_isFirstLoginInfo NOTIFY isFirstLoginInfoChanged)
    Q_PROPERTY(bool isInSelectionMode MEMBER m_isInSelectionMode NOTIFY isInSelectionModeChanged)
    Q_PROPERTY(bool isPdfViewerEnabled READ isPdfViewerEnabled CONSTANT)
    Q_PROPERTY(bool useBookDetailsProductSource MEMBER m_useBookDetailsProductSource NOTIFY
                   collectionProductsSourceChanged)
    Q_PROPERTY(QString applicationName READ applicationName CONSTANT)
    Q_PROPERTY(QString applicationVersion READ applicationVersion CONSTANT)
    // The reader window that bookChanged shows, and the file the open-file
    // dialog "chooses" (empty: cancelled).
    Q_PROPERTY(QObject* viewer READ viewer WRITE setViewer NOTIFY viewerChanged)
    Q_PROPERTY(QString externalPdfFile MEMBER m_externalPdfFile NOTIFY externalPdfFileChanged)
    Q_PROPERTY(QStringList calls MEMBER calls)
    // Folders isDirWritable refuses, and the answer of the folder chooser
    // (empty: the user cancels).
    Q_PROPERTY(QStringList unwritableDirs MEMBER unwritableDirs)
    Q_PROPERTY(QString chosenFolder MEMBER chosenFolder)

public:
    FakeApplication(QObject* parent = nullptr);
    ~FakeApplication() override;

    QObject* remoteAPI() const { return m_remoteAPI; }
    Settings* settings() const { return m_settings; }
    QObject* folderScanner() const { return m_folderScanner; }
    QObject* updater() const { return m_updater; }
    QObject* downloadManager() const { return m_downloadManager; }
    QObject* onlineLibrary() const { return m_onlineLibrary; }
    QObject* mainView() const { return nullptr; }
    QAction* syncAction() const { return m_syncAction; }
    bool isPdfViewerEnabled() const { return true; }
    QString applicationName() const;
    QString applicationVersion() const;

    Q_INVOKABLE void doLogout();
    Q_INVOKABLE void downloadSelected() { calls << QStringLiteral("downloadSelected()"); }
    Q_INVOKABLE bool openStorePage(const QString& path);
    // Records the call; opens externalPdfFile as the program opens a chosen
    // file, or nothing when it is empty.
    Q_INVOKABLE void openExternalPdfDocument();
    Q_INVOKABLE bool isDirWritable(const QString& dir);
    Q_INVOKABLE QString lastExistingDir(const QString& path);
    Q_INVOKABLE QString selectFolderDialog(const QString& initialDir = QString());
    Q_INVOKABLE void scanFolder(const QString& initialFolderPath, const QString& newFolderPath);
    Q_INVOKABLE bool openWebPage(const QString& page);
    // Empties the settings store and loads the settings from it again
    // (defaults, no viewer chosen), without change signals.
    Q_INVOKABLE void resetSettings();

    // Publishes this object and the other stand-ins under the program's
    // context names, with the program's own reader objects ("pdfium" and the
    // image provider "pdf", "pdfDocumentModel", "pdfSearchEngine",
    // "pdfContentsModel").
    void publish(QQmlContext* context);

    QObject* viewer() const { return m_viewer; }
    void setViewer(QObject* viewer);
    PdfImageProvider* pdfImageProvider() const { return m_pdfImageProvider; }

    QStringList calls;
    QStringList unwritableDirs;
    QString chosenFolder;

public slots:
    // As the program shows a book: the provider switches to it, the reader
    // window shows and is given the file.
    void bookChanged(const QString& filename);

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
    void viewerChanged();
    void externalPdfFileChanged();

private:
    FakeRemoteAPI* m_remoteAPI;
    Settings* m_settings;
    FakeFolderScanner* m_folderScanner;
    FakeUpdater* m_updater;
    FakeDownloadManager* m_downloadManager;
    FakeOnlineLibrary* m_onlineLibrary;
    FakeLibraryModel* m_libraryModel;
    FakeErrorsListModel* m_errorsListModel;
    FakeProductSource* m_bookDetailsProductSource;
    FakeCollectionsModel* m_customCollectionsModel;
    QAction* m_syncAction;
    // The program's own filter list and check list, over no collections
    // and without a library: empty lists for the collection scenes.
    CustomCollectionsModel* m_emptyCollections;
    LibraryFilterModel* m_libraryFilterModel;
    ManageCollectionsModel* m_manageCollectionsModel;
    bool m_isSyncing = false;
    bool m_isFirstLoginInfo = true;
    bool m_isInSelectionMode = false;
    bool m_useBookDetailsProductSource = false;
    QPointer<QObject> m_viewer;
    QString m_externalPdfFile;
    QPointer<PdfImageProvider> m_pdfImageProvider; // owned by the engine
    std::unique_ptr<ContentTableModel> m_pdfContentsModel;
    std::unique_ptr<PdfDocumentDataModel> m_pdfDocumentModel;
};
