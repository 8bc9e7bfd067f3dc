#include "logger.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

// Trivially destructible, so it can be read after every object is gone.
std::atomic<bool> g_loggingEnabled{true};

const char* orNull(const char* text)
{
    return text ? text : "(null)";
}

} // namespace

Logger& Logger::instance()
{
    static Logger logger(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    return logger;
}

Logger::Logger(const QString& folder, Clock clock)
    : m_folder(folder)
    , m_clock(std::move(clock))
{
    m_fileDate = now().date();
    m_file.setFileName(logFilePath());
    // The handler is not installed yet: these lines reach the console only.
    for (const QString& line : removeOldLogFiles())
        qDebug().noquote() << line;
}

Logger::~Logger() = default;

void Logger::setGate(Gate gate)
{
    const std::lock_guard<std::recursive_mutex> locker(m_mutex);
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

bool Logger::gateOpen() const
{
    return !m_gate || m_gate();
}

QString Logger::logFilePath() const
{
    return m_folder + QStringLiteral("/app-log-") + now().date().toString(QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral(".txt");
}

void Logger::writeQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    Q_UNUSED(type)
    Q_UNUSED(context)
    const std::lock_guard<std::recursive_mutex> locker(m_mutex);
    if (!gateOpen())
        return;
    if (!m_file.isOpen())
        m_file.open(QIODevice::WriteOnly | QIODevice::Append);
    rotateLogfileIfNeeded();
    appendLine(message);
}

void Logger::appendLine(const QString& message)
{
    if (!m_file.isOpen())
        return; // tried again with the next message
    const QString line = now().time().toString(QStringLiteral("hh:mm:ss.zzz ")) + message + QLatin1Char('\n');
    m_file.write(line.toUtf8());
    m_file.flush();
}

void Logger::rotateLogfileIfNeeded()
{
    const std::lock_guard<std::recursive_mutex> locker(m_mutex);
    if (!gateOpen())
        return;
    const QDate today = now().date();
    if (today == m_fileDate)
        return;
    m_fileDate = today;
    m_file.close();
    m_file.setFileName(logFilePath());
    m_file.open(QIODevice::WriteOnly | QIODevice::Append);
    // Usually called from inside the message handler, where Qt hands any new
    // message straight to stderr instead of the handler; so the removal lines
    // are printed and written here, as the handler would, into the new file.
    for (const QString& line : removeOldLogFiles()) {
        fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
        fflush(stdout);
        appendLine(line);
    }
}

QStringList Logger::removeOldLogFiles()
{
    QStringList lines;
    static const QRegularExpression dayFile(QRegularExpression::anchoredPattern(QStringLiteral(".*app-log-.*\\.txt")),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QDate today = now().date();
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

bool isControl(ushort u)
{
    return u < 0x20 || (u >= 0x7f && u <= 0x9f);
}

} // namespace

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
    const QByteArray local = message.toLocal8Bit();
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
