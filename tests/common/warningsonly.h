#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdio>

// For helper processes and benchmarks: warnings and worse go to standard
// error, the debug and info lines (one per file or request) are dropped.
inline void logWarningsOnly()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
}
