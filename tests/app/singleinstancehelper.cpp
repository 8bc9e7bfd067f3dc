// A minimal program around the single-instance guard, for tst_singleinstance:
//   singleinstancehelper <memory key> <semaphore key>
// Prints "second" and exits 0 when another instance runs; otherwise prints
// "first", then "raised" for every raise request, and quits on "quit" or when
// its standard input closes.
#include "singleapplication.h"

#include <QSocketNotifier>

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    SingleApplication::setKeys(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    if (SingleApplication::raiseRunningInstance()) {
        std::puts("second");
        return 0;
    }

    SingleApplication app(argc, argv);
    QObject::connect(&app, &SingleApplication::raiseApp, [] {
        std::puts("raised");
        std::fflush(stdout);
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app, &input] {
        char buffer[64] = {};
        const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (count <= 0 || std::strstr(buffer, "quit")) {
            input.setEnabled(false);
            app.quit();
        }
    });
    std::puts("first");
    std::fflush(stdout);
    return app.exec();
}
