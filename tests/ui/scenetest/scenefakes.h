#pragma once

#include "pdfimageprovider.h"
#include "settings.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class ContentTableModel;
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
    Q_PROPERTY(QStringList calls MEMBER calls)

public:
    using QObject::QObject;

    bool loggedIn() const { return m_loggedIn; }
    void setLoggedIn(bool loggedIn);
    bool isRefreshing() const { return m_isRefreshing; }
    void setIsRefreshing(bool refreshing);

    Q_INVOKABLE void refreshLibrary(int page = 1);
    Q_INVOKABLE void doLogin(const QString& key) { calls << QStringLiteral("doLogin(%1)").arg(key); }
    Q_INVOKABLE void doGetKey(const QString& email, const QString& password);
    Q_INVOKABLE void validateLogin(const QString& email, const QString& password);
    Q_INVOKABLE void doLogout() { calls << QStringLiteral("doLogout()"); }
    // A refresh ends as the store client ends one: not refreshing, then the end.
    Q_INVOKABLE void finishRefresh(bool success);

    QStringList calls;

signals:
    void loginSucceeded();
    void loginFailed();
    void getKeySucceeded(QString key);
    void getKeyFailed(QString message);
    void validationLoginSucceeded();
    void validationLoginFailed(QString message);
    void nameSurnameChanged();
    void loggedInChanged();
    void refreshLibraryFinished(bool success);
    void isRefreshingChanged(bool isRefreshing);

private:
    bool m_loggedIn = false;
    bool m_isRefreshing = false;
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

// The library list model: rows "Title <row>" with product ids "<1000 + row>".
class FakeOnlineLibrary : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool noneSelected MEMBER m_noneSelected NOTIFY selectedForSyncUpdated)
    Q_PROPERTY(bool anyItemUpdateAvailable MEMBER m_anyItemUpdateAvailable NOTIFY anyItemUpdateAvailableChanged)

public:
    using QObject::QObject;

    Q_INVOKABLE QVariant get(int row, const QByteArray& role) const;
    // The library holds this many products.
    Q_INVOKABLE int rowCount() const { return m_rows; }
    Q_INVOKABLE void setRowCount(int rows) { m_rows = rows; }

signals:
    void selectedForSyncUpdated();
    void anyItemUpdateAvailableChanged();

private:
    bool m_noneSelected = true;
    bool m_anyItemUpdateAvailable = false;
    int m_rows = 3;
};

// The sort and filter model of the library views: rowCount rows with a
// title; a view row maps to the library row + 100, so tests see the mapping.
class FakeLibraryModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int rowCount READ rowCountProperty WRITE setRowCount NOTIFY rowCountChanged)

public:
    enum Roles { TitleRole = Qt::UserRole + 1, ProductIdRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int rowCountProperty() const { return m_rows; }
    void setRowCount(int rows);

    Q_INVOKABLE int rowToSource(int row) const { return row + 100; }
    Q_INVOKABLE int size() const { return m_rows; }

signals:
    void rowCountChanged();
    void filterTypeChanged();

private:
    int m_rows = 3;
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

    QStringList calls;

signals:
    void collectionAddingFailed();
    void collectionRemovalFailed();
    void collectionRenamingFailed();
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
    // Records the call; opens externalPdfFile as the program opens a chosen
    // file, or nothing when it is empty.
    Q_INVOKABLE void openExternalPdfDocument();
    Q_INVOKABLE bool isDirWritable(const QString& dir);
    Q_INVOKABLE QString lastExistingDir(const QString& path);
    Q_INVOKABLE QString selectFolderDialog(const QString& initialDir = QString());
    Q_INVOKABLE void scanFolder(const QString& initialFolderPath, const QString& newFolderPath);

    // Publishes this object and the other stand-ins under the program's
    // context names, with the program's own reader objects ("pdfium" and the
    // image provider "pdf", "pdfDocumentModel", "pdfSearchEngine",
    // "pdfContentsModel").
    void publish(QQmlContext* context);

    QObject* viewer() const { return m_viewer; }
    void setViewer(QObject* viewer);
    PdfImageProvider* pdfImageProvider() const { return m_pdfImageProvider; }

    QStringList calls;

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
