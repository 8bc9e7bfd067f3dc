// Helper of tst_librarycache: loads a large sample library and saves its
// cache over and over, announcing each save on standard output, until it is
// killed.

#include "onlinelibrary.h"
#include "samplecache.h"
#include "testapplicationcontext.h"
#include "warningsonly.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    logWarningsOnly();
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    const QString folder = args.at(1);
    const ModelFormat format = args.at(2) == QLatin1String("js") ? ModelFormat::Text : ModelFormat::Binary;
    const int count = args.at(3).toInt();

    TestApplicationContext context(folder);
    OnlineLibrary library(format);
    {
        QSaveFile cache(library.libraryFilePath());
        if (!cache.open(QIODevice::WriteOnly))
            return 3;
        cache.write(SampleCache::encode(SampleCache::products(count, folder + "/Library"), format == ModelFormat::Binary));
        if (!cache.commit())
            return 3;
    }
    library.load();
    if (library.rowCount() != count)
        return 4;
    for (int i = 1; i <= 1000; ++i) {
        std::printf("saving %d\n", i);
        std::fflush(stdout);
        library.save();
        std::printf("saved %d\n", i);
        std::fflush(stdout);
    }
    return 0;
}
