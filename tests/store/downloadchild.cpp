// Helper of tst_downloadresume: a client process that loads its library cache
// (folder/AppData), signs in with the stored login given on its command line,
// downloads the files the cache holds as queued or running from the store
// named by TAMARINDHALL_SITE_URL, and saves its cache every 50 ms, as an
// application at some save would. It exits with 0 once every such file is
// Downloaded, with 1 when one fails; the test may kill it before.

#include "downloadmanager.h"
#include "itemfilesmodel.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "memorycredentialstore.h"
#include "onlinelibrary.h"
#include "remoteapi.h"
#include "testapplicationcontext.h"
#include "warningsonly.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    logWarningsOnly();
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    const QString folder = args.at(1);

    TestApplicationContext context(folder);
    RemoteAPI api(context.networkAccessManager(),
                  std::make_unique<MemoryCredentialStore>(QHash<QString, QString>{
                      {RemoteAPI::appKeyEntry, args.at(2)},
                      {RemoteAPI::accessTokenEntry, args.at(3)},
                      {RemoteAPI::jwtEntry, args.at(4)}}));
    context.setRemoteAPI(&api);
    OnlineLibrary library(ModelFormat::Text);
    context.setOnlineLibrary(&library);
    library.load();

    QList<LibraryFile*> files;
    for (int row = 0; row < library.rowCount(); ++row) {
        ItemFilesModel* model = library.libraryItem(row)->filesModel();
        for (int i = 0; i < model->count(); ++i) {
            LibraryFile* file = model->libraryFile(i);
            if (file->status() == LibraryFile::Queued || file->status() == LibraryFile::Downloading)
                files.append(file);
        }
    }
    if (files.isEmpty())
        return 3;

    QTimer saver;
    QObject::connect(&saver, &QTimer::timeout, &library, &OnlineLibrary::save);
    saver.start(50);
    int result = -1;
    const auto check = [&] {
        int done = 0;
        for (const LibraryFile* file : qAsConst(files)) {
            if (file->status() == LibraryFile::DownloadError)
                result = 1;
            done += file->status() == LibraryFile::Downloaded ? 1 : 0;
        }
        if (result < 0 && done == files.size())
            result = 0;
        if (result >= 0)
            app.exit(result);
    };
    for (LibraryFile* file : qAsConst(files))
        QObject::connect(file, &LibraryFile::statusChanged, &app, check, Qt::QueuedConnection);
    check();
    if (result < 0)
        app.exec();
    saver.stop();
    library.save();
    context.setOnlineLibrary(nullptr);
    context.setRemoteAPI(nullptr);
    return result;
}
