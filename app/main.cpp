#include "folionexapplication.h"
#include "logger.h"
#include "processsettings.h"
#include "singleapplication.h"
#include "starttrace.h"

#include <QCoreApplication>
#include <QDebug>

int main(int argc, char* argv[])
{
    StartTrace::mark("main");
    applyProcessSettings();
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
