#include "folionexapplication.h"
#include "logger.h"
#include "singleapplication.h"
#include "starttrace.h"

#include <QCoreApplication>
#include <QDebug>

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char* argv[])
{
    StartTrace::mark("main");
#ifdef __GLIBC__
    // Large buffers (the cache file read, the load's copies of its document,
    // decoded images) get pages of their own, given back whole when freed.
    // By default the C library raises this threshold at the first such free,
    // after which those buffers come from the heaps, among the products made
    // at the same time, and keep the pages around them resident.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
#endif
    // A distance-field glyph texture that grows is refilled from its copy in
    // memory instead of by a framebuffer blit, whose shader program every
    // font's cache would compile on the render thread at its first growth:
    // with a software renderer (llvmpipe) each costs a frame tens of ms.
    if (!qEnvironmentVariableIsSet("QML_USE_GLYPHCACHE_WORKAROUND"))
        qputenv("QML_USE_GLYPHCACHE_WORKAROUND", "1");
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.2.4.0"));

    if (SingleApplication::raiseRunningInstance())
        return 0;
    StartTrace::mark("single-instance check");

    int exitCode = 0;
    {
        FolionexApplication app(argc, argv);
        // The gate reads the switch Settings keeps current, never the settings
        // object itself, which is gone before the last messages of the run.
        Logger::instance().setGate(&Logger::loggingEnabled);
        qInstallMessageHandler(qtLogMessageHandler);
        qDebug().noquote().nospace() << "INFO: "
                                     << QStringLiteral("Start application v%1").arg(QCoreApplication::applicationVersion());
        StartTrace::mark("event loop");
        exitCode = app.exec();
    }
    // The logger is a static of this process; nothing after main may reach it.
    qInstallMessageHandler(nullptr);
    return exitCode;
}
