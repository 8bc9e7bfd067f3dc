#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdio>

// For helper processes and benchmarks: warnings and worse go to standard
// error, the debug and info lines (one per file or request) are dropped. The
// lines take the form QT_MESSAGE_PATTERN asks for, as Qt's own handler's do:
// under the tests' pattern they carry the marks that the tests look for in a
// helper's output.
inline void logWarningsOnly()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
            std::fflush(stderr);
        }
    });
}
