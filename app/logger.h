#pragma once

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <mutex>

// The day log: every message of the program, with its time of day, appended to
// "app-log-yyyy-MM-dd.txt" in the application-data folder while logging is on.
class Logger final
{
public:
    using Gate = std::function<bool()>;
    using Clock = std::function<QDateTime()>;

    // The process's logger, writing into the application-data folder. The first
    // call must come before qtLogMessageHandler is installed: construction logs
    // the removal of old files.
    static Logger& instance();

    // A logger writing into folder; clock gives the local time (empty: now).
    explicit Logger(const QString& folder, Clock clock = {});
    ~Logger();

    // Decides per message whether anything is written; empty writes everything.
    void setGate(Gate gate);

    // The logging switch that Settings keeps current. It lives outside any
    // object, so a gate that reads it is safe from any thread and for the whole
    // life of the process, whatever has been destroyed already.
    static void setLoggingEnabled(bool enabled);
    static bool loggingEnabled();

    // The message with each control character written as an escape ("\n",
    // "\r", "\t", "\x1b"), so that it stays one line.
    static QString escapeControlCharacters(const QString& message);

    void writeQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
    void rotateLogfileIfNeeded();
    QString logFilePath() const;

private:
    Q_DISABLE_COPY_MOVE(Logger)

    QDateTime now() const;
    bool gateOpen() const;
    // Deletes the old files; returns the lines that report the deletions.
    QStringList removeOldLogFiles();
    void appendLine(const QString& message);

    const QString m_folder;
    const Clock m_clock;
    // Guards everything below. Re-entrant: writeQtMessage holds it around the
    // day change, which takes it too. A standard mutex, so the thread
    // sanitizer sees it.
    mutable std::recursive_mutex m_mutex;
    QFile m_file;
    QDate m_fileDate;
    Gate m_gate;
};

// The installed message handler: prints to the console, then hands the message
// to Logger::instance().
void qtLogMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
