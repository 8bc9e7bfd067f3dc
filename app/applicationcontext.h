#pragma once

#include <QString>

class QNetworkAccessManager;
class RemoteAPI;
class DownloadManager;
class OnlineLibrary;
class Settings;
class LibraryFile;
class QObject;

// What the library, store and reader code needs of the application object.
// FolionexApplication implements it and registers itself for the whole run;
// tests register a context of their own with the real objects or stand-ins.
// Every member is called on the GUI thread.
class ApplicationContext
{
public:
    virtual ~ApplicationContext();

    // The registered context, or nullptr outside a run (before the application
    // object is built, after it is gone, in tests that register none).
    static ApplicationContext* instance();
    static void setInstance(ApplicationContext* context);

    virtual QNetworkAccessManager* networkAccessManager() const = 0;
    virtual RemoteAPI* remoteAPI() const = 0;
    virtual DownloadManager* downloadManager() const = 0;
    virtual OnlineLibrary* onlineLibrary() const = 0;
    virtual Settings* settings() const = 0;
    virtual bool isSyncing() const = 0;
    virtual QString appDataFolder() const = 0;

    // errorType is a LibraryErrorType::ErrorType; index the product's row or -1.
    virtual void notifyError(int errorType, const QString& message, qlonglong index) = 0;

    // Requests that raise a dialog or the reader.
    virtual void askActionOnUpdateFile(LibraryFile* file) = 0;
    virtual void askDeleteConfirmation(LibraryFile* file) = 0;
    virtual void askTheViewerPreference() = 0;
    virtual void showDocumentInTheInternalViewer(const QString& path) = 0;

    // The object that emits the application's signals (thePdfSettingsReady()),
    // for connecting to them by signature; nullptr when there is none. The
    // default is the context itself when it is a QObject.
    virtual QObject* applicationObject();
};
