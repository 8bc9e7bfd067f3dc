#pragma once

#include <QMessageLogContext>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Keeps every warning, critical or fatal message printed while it lives, by
// any thread (and passes each message on to the handler installed before).
// With ErrorLinesToo it keeps the debug lines that begin with "ERROR" as
// well: the lines the program logs its errors with; with
// WarningAndErrorLinesToo also those that begin with "WARNING".
class WarningCapture final
{
public:
    enum Lines { WarningsOnly, ErrorLinesToo, WarningAndErrorLinesToo };

    explicit WarningCapture(Lines lines = WarningsOnly)
    {
        take();
        s_errorLinesToo = lines != WarningsOnly;
        s_warningLinesToo = lines == WarningAndErrorLinesToo;
        s_previous = qInstallMessageHandler(&WarningCapture::handle);
    }
    ~WarningCapture() { qInstallMessageHandler(s_previous); }
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;

    // The messages kept since the last call.
    static QStringList take()
    {
        QMutexLocker lock(&s_mutex);
        QStringList taken;
        taken.swap(s_seen);
        return taken;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        const bool kept = (type != QtDebugMsg && type != QtInfoMsg)
                || (s_errorLinesToo && message.startsWith(QLatin1String("ERROR")))
                || (s_warningLinesToo && message.startsWith(QLatin1String("WARNING")));
        if (kept) {
            QMutexLocker lock(&s_mutex);
            s_seen << message;
        }
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline bool s_errorLinesToo = false;
    static inline bool s_warningLinesToo = false;
    static inline QMutex s_mutex;
    static inline QStringList s_seen;
};
