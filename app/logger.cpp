#include "logger.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Trivially destructible, so it can be read after every object is gone.
std::atomic<bool> g_loggingEnabled{true};

// How long the writer lets lines gather after the first of a burst: one write
// for the burst, and one wake-up instead of one per line.
constexpr std::chrono::milliseconds batchWindow{5};

// What the queue may hold before the threads that log write it themselves: far
// more than a burst of logging brings, little memory.
constexpr qint64 maxQueuedBytes = 1024 * 1024;
constexpr qint64 msecsPerQuarterHour = 15 * 60 * 1000;

const char* orNull(const char* text)
{
    return text ? text : "(null)";
}

// "hh:mm:ss.zzz " in UTF-8.
QByteArray timePrefix(const QTime& time)
{
    if (!time.isValid())
        return QByteArray();
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d ", time.hour(), time.minute(), time.second(), time.msec());
    return QByteArray(text);
}

} // namespace

Logger& Logger::instance()
{
    // Never destroyed: static destructors and Qt's own exit warnings may log
    // after any static of ours is gone. At exit the writer stops, with every
    // queued line written; from then on each message is written by its thread.
    static Logger* const logger = [] {
        Logger* created = new Logger(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        std::atexit([] { instance().stopWriter(); });
        return created;
    }();
    return *logger;
}

Logger::Logger(const QString& folder, Clock clock)
    : m_folder(folder)
    , m_clock(std::move(clock))
{
    m_fileDate = now().date();
    m_file.setFileName(logFilePath(m_fileDate));
    // The handler is not installed yet: these lines reach the console only.
    for (const QString& line : removeOldLogFiles(m_fileDate))
        qDebug().noquote() << line;
    m_writer = std::thread([this] { runWriter(); });
}

Logger::~Logger()
{
    stopWriter();
}

void Logger::setGate(Gate gate)
{
    const std::lock_guard<std::recursive_mutex> locker(m_gateMutex);
    m_gate = std::move(gate);
}

void Logger::setLoggingEnabled(bool enabled)
{
    g_loggingEnabled.store(enabled);
}

bool Logger::loggingEnabled()
{
    return g_loggingEnabled.load();
}

QDateTime Logger::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QDateTime Logger::stamp() const
{
    // The local time costs a look at the time zone files on every call.
    return m_clock ? m_clock() : QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch(), Qt::UTC);
}

bool Logger::gateOpen() const
{
    const std::lock_guard<std::recursive_mutex> locker(m_gateMutex);
    return !m_gate || m_gate();
}

QString Logger::logFilePath() const
{
    return logFilePath(now().date());
}

QString Logger::logFilePath(const QDate& day) const
{
    return m_folder + QStringLiteral("/app-log-") + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt");
}

void Logger::writeQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    Q_UNUSED(context)
    // The process aborts right after a fatal message: what is queued goes now.
    bool writeNow = type == QtFatalMsg;
    if (gateOpen()) {
        PendingLine line;
        line.message = message;
        writeNow = handOver(std::move(line)) || writeNow;
    }
    if (writeNow)
        writePending();
}

void Logger::rotateLogfileIfNeeded()
{
    if (!gateOpen())
        return;
    PendingLine dayCheck;
    dayCheck.hasMessage = false;
    handOver(std::move(dayCheck));
    writePending();
}

void Logger::flush()
{
    writePending();
}

bool Logger::handOver(PendingLine line)
{
    const std::lock_guard<std::mutex> locker(m_queueMutex);
    // Stamped under the lock, so that the times in the file run in its order.
    line.time = stamp();
    m_queuedBytes += qint64(line.message.size()) * qint64(sizeof(QChar)) + qint64(sizeof(PendingLine));
    m_queue.push_back(std::move(line));
    if (m_stopping || m_queuedBytes > maxQueuedBytes)
        return true;
    if (m_writerAsleep) {
        m_writerAsleep = false;
        m_wake.notify_one();
    }
    return false;
}

void Logger::runWriter()
{
    std::unique_lock<std::mutex> locker(m_queueMutex);
    for (;;) {
        while (m_queue.empty() && !m_stopping) {
            m_writerAsleep = true;
            m_wake.wait(locker);
        }
        m_writerAsleep = false;
        if (m_queue.empty())
            return; // stopping, and everything written
        m_wake.wait_for(locker, batchWindow, [this] { return m_stopping; });
        locker.unlock();
        writePending();
        locker.lock();
    }
}

void Logger::stopWriter()
{
    {
        const std::lock_guard<std::mutex> locker(m_queueMutex);
        if (m_stopping)
            return;
        m_stopping = true;
        m_wake.notify_one();
    }
    if (m_writer.get_id() == std::this_thread::get_id())
        m_writer.detach(); // cannot wait for itself; it ends after this line
    else if (m_writer.joinable())
        m_writer.join();
    // Lines queued while the writer was ending.
    writePending();
}

void Logger::writePending()
{
    const std::lock_guard<std::recursive_mutex> fileLocker(m_fileMutex);
    std::vector<PendingLine> batch;
    {
        const std::lock_guard<std::mutex> queueLocker(m_queueMutex);
        batch.swap(m_queue);
        m_queuedBytes = 0;
    }
    if (batch.empty())
        return;
    for (const PendingLine& line : batch)
        writeLine(line);
    if (m_file.isOpen())
        m_file.flush();
}

QDateTime Logger::localTime(const QDateTime& time)
{
    if (time.timeSpec() != Qt::UTC)
        return time;
    const qint64 msecs = time.toMSecsSinceEpoch();
    const qint64 quarter = msecs - msecs % msecsPerQuarterHour;
    if (quarter != m_offsetQuarter) {
        m_offsetQuarter = quarter;
        m_offsetSeconds = time.toLocalTime().offsetFromUtc();
    }
    // The local wall-clock time, in a UTC value so that nothing converts it.
    return QDateTime::fromMSecsSinceEpoch(msecs + qint64(m_offsetSeconds) * 1000, Qt::UTC);
}

void Logger::writeLine(const PendingLine& line)
{
    const QDateTime local = localTime(line.time);
    if (local.date() != m_fileDate)
        switchToDay(local.date(), local.time());
    if (!line.hasMessage)
        return;
    if (!m_file.isOpen() && !m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        return; // tried again with the next line
    m_file.write(timePrefix(local.time()) + line.message.toUtf8() + '\n');
}

void Logger::switchToDay(const QDate& day, const QTime& time)
{
    m_fileDate = day;
    m_file.close();
    m_file.setFileName(logFilePath(day));
    m_file.open(QIODevice::WriteOnly | QIODevice::Append);
    // Written straight into the new file rather than logged: logged, they
    // would queue behind the new day's lines being written, or, from inside
    // the message handler, reach the console only.
    for (const QString& line : removeOldLogFiles(day)) {
        fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
        fflush(stdout);
        if (m_file.isOpen())
            m_file.write(timePrefix(time) + line.toUtf8() + '\n');
    }
}

QStringList Logger::removeOldLogFiles(const QDate& today)
{
    QStringList lines;
    static const QRegularExpression dayFile(QRegularExpression::anchoredPattern(QStringLiteral(".*app-log-.*\\.txt")),
                                            QRegularExpression::DotMatchesEverythingOption);
    QDirIterator it(m_folder, QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!dayFile.match(path).hasMatch())
            continue;
        const QDate date = QDate::fromString(path.mid(path.size() - 14, 10), QStringLiteral("yyyy-MM-dd"));
        if (date.isValid() && !(date.addMonths(1) < today))
            continue;
        QString line;
        QDebug(&line).nospace() << "INFO: Logger: Removing old log file: " << path;
        lines.append(line);
        QFile::remove(path);
    }
    QFile::remove(m_folder + QStringLiteral("/app_log.txt"));
    QFile::remove(m_folder + QStringLiteral("/app_log.txt.bak"));
    return lines;
}

namespace {

// The C0 and C1 controls, and the characters that break a line or turn the
// direction of the text that follows them (a name from the store could make
// a line read differently from what it holds).
bool isControl(ushort u)
{
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || (u >= 0x2028 && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
}

} // namespace

QByteArray Logger::loggableText(const QByteArray& text)
{
    if (text.size() <= loggedTextLimit)
        return text;
    // Cut before a character that the limit would split.
    int cut = loggedTextLimit;
    while (cut > 0 && (static_cast<uchar>(text.at(cut)) & 0xc0) == 0x80)
        --cut;
    return text.left(cut) + "... (cut after " + QByteArray::number(cut) + " of " + QByteArray::number(text.size())
           + " bytes)";
}

QString Logger::loggableText(const QString& text)
{
    // Most texts are far below the limit in any encoding: no copy for them.
    if (text.size() <= loggedTextLimit / 4)
        return text;
    return QString::fromUtf8(loggableText(text.toUtf8()));
}

QString Logger::escapeControlCharacters(const QString& message)
{
    const QChar* begin = message.constData();
    const QChar* end = begin + message.size();
    const QChar* first = std::find_if(begin, end, [](QChar c) { return isControl(c.unicode()); });
    if (first == end)
        return message;
    QString escaped;
    escaped.reserve(message.size() + 16);
    escaped.append(begin, int(first - begin));
    for (const QChar* it = first; it != end; ++it) {
        const ushort u = it->unicode();
        if (!isControl(u)) {
            escaped.append(*it);
            continue;
        }
        switch (u) {
        case '\n':
            escaped.append(QLatin1String("\\n"));
            break;
        case '\r':
            escaped.append(QLatin1String("\\r"));
            break;
        case '\t':
            escaped.append(QLatin1String("\\t"));
            break;
        default:
            if (u > 0xff)
                escaped.append(QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0')));
            else
                escaped.append(QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0')));
            break;
        }
    }
    return escaped;
}

void qtLogMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& rawMessage)
{
    // One message is one line: a line break or terminal control that a name
    // from the store carries must not make up lines of its own.
    const QString message = Logger::escapeControlCharacters(rawMessage);
    // The console shows the bare text, unless QT_MESSAGE_PATTERN asks for a
    // form of its own, as it does of Qt's own handler (the tests mark the
    // warnings of every process they start so). The log file keeps the text.
    static const bool patterned = qEnvironmentVariableIsSet("QT_MESSAGE_PATTERN");
    const QByteArray local = (patterned ? qFormatLogMessage(type, context, message) : message).toLocal8Bit();
    switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
    case QtWarningMsg:
        fprintf(stdout, "%s\n", local.constData());
        fflush(stdout);
        break;
    case QtCriticalMsg:
    case QtFatalMsg:
        fprintf(stderr, "%s (%s:%u, %s)\n", local.constData(), orNull(context.file), unsigned(context.line),
                orNull(context.function));
        fflush(stderr);
        break;
    }
    Logger::instance().writeQtMessage(type, context, message);
}
