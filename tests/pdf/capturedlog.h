#pragma once

#include <QStringList>
#include <QtGlobal>

#include <mutex>
#include <utility>

// While installed, keeps every message logged from any thread (the render
// thread logs too) instead of printing it, for the test to read back.
class CapturedLog final
{
public:
    // From initTestCase: the test framework installs its own handler first.
    static void install() { s_previous = qInstallMessageHandler(&CapturedLog::capture); }
    static void uninstall() { qInstallMessageHandler(s_previous); }

    // The messages logged since the last call.
    static QStringList take()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return std::exchange(s_lines, QStringList());
    }

private:
    static void capture(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_lines << message;
    }

    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};
