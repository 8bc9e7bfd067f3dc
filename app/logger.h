#pragma once

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The day log: every message of the program, with its time of day, appended to
// "app-log-yyyy-MM-dd.txt" in the application-data folder while logging is on.
//
// The thread that logs only stamps the message with the time and queues it; a
// writer thread of the logger's own appends the queued lines in batches, so
// that no thread (the GUI thread least of all) waits for the disk.
class Logger final
{
public:
    using Gate = std::function<bool()>;
    using Clock = std::function<QDateTime()>;

    // The process's logger, writing into the application-data folder. The first
    // call must come before qtLogMessageHandler is installed: construction logs
    // the removal of old files. Its writer is stopped at process exit, every
    // queued line written; later messages are written by their own thread.
    static Logger& instance();

    // A logger writing into folder; clock gives the local time (empty: now).
    explicit Logger(const QString& folder, Clock clock = {});
    // Writes every queued line, then stops the writer.
    ~Logger();

    // Decides per message whether anything is written; empty writes everything.
    void setGate(Gate gate);

    // The logging switch that Settings keeps current. It lives outside any
    // object, so a gate that reads it is safe from any thread and for the whole
    // life of the process, whatever has been destroyed already.
    static void setLoggingEnabled(bool enabled);
    static bool loggingEnabled();

    // The message with each control character written as an escape ("\n",
    // "\r", "\t", "\x1b"; the line and paragraph separators and the
    // bidirectional controls as "\u2028"), so that it stays one line that
    // reads as it is.
    static QString escapeControlCharacters(const QString& message);

    // A text from outside (a reply's body, a line of one) as the log shows it:
    // its first 4 KiB (whole UTF-8 characters), then its full length; a page
    // or a damaged reply would otherwise write all of itself into the log.
    static constexpr int loggedTextLimit = 4096;
    static QByteArray loggableText(const QByteArray& text);
    static QString loggableText(const QString& text);

    // Queues the line, stamped with the time of the call. A fatal message is in
    // the file when this returns, after every line queued before it: the
    // process aborts right after.
    void writeQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
    // Switches to the new day's file now when the date has changed.
    void rotateLogfileIfNeeded();
    QString logFilePath() const;

    // Returns once every line queued so far is in the file.
    void flush();

private:
    Q_DISABLE_COPY_MOVE(Logger)

    // A message as the logging thread hands it over: the time it was logged
    // decides its day's file, however late the writer gets to it. The time is
    // taken in UTC when the clock is the real one, which costs the logging
    // thread nothing; the writer turns it into local time.
    struct PendingLine
    {
        QDateTime time;
        QString message;
        bool hasMessage = true; // false: only switch to the day's file
    };

    QDateTime now() const;
    bool gateOpen() const;
    QString logFilePath(const QDate& day) const;
    // Deletes the old files; returns the lines that report the deletions.
    QStringList removeOldLogFiles(const QDate& today);

    // Returns whether the caller must write the queue itself: the writer has
    // stopped, or holds too much to be let run on.
    bool handOver(PendingLine line);
    void runWriter();
    void stopWriter();
    // Writes every queued line, on whichever thread calls it.
    void writePending();
    void writeLine(const PendingLine& line);
    void switchToDay(const QDate& day, const QTime& time);
    QDateTime stamp() const;
    QDateTime localTime(const QDateTime& time);

    const QString m_folder;
    const Clock m_clock;

    // Guards the gate alone. Re-entrant, so that a gate that logs cannot lock
    // itself out.
    mutable std::recursive_mutex m_gateMutex;
    Gate m_gate;

    // Guards the file and its day; taken before m_queueMutex, so that a batch
    // is taken off the queue and written as one step and lines stay in the
    // order they were queued, whoever writes them. Re-entrant: a message logged
    // while a thread writes must not deadlock it.
    std::recursive_mutex m_fileMutex;
    QFile m_file;
    QDate m_fileDate;
    // The local time's offset from UTC in the quarter of an hour (UTC) that
    // began at m_offsetQuarter: time zones change their offsets only at such
    // times, and asking for it costs a look at the time zone files.
    qint64 m_offsetQuarter = -1;
    int m_offsetSeconds = 0;

    // Guards the queue and the writer's state; taken last. Standard mutexes
    // throughout, so that the thread sanitizer sees them.
    std::mutex m_queueMutex;
    std::condition_variable m_wake;
    std::vector<PendingLine> m_queue;
    qint64 m_queuedBytes = 0;
    bool m_writerAsleep = false;
    bool m_stopping = false;
    std::thread m_writer;
};

// The installed message handler: prints to the console, then hands the message
// to Logger::instance().
void qtLogMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
