#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <QUrl>

// The store simulator as a program of its own (tamarindhall-storesim), so
// that its threads, memory and request log stay out of the measured process.
// It prints one line per request ("GET /downloads/... -> 200") into a file,
// never into a pipe this process would have to read while it is measured.
//
//     SimulatorProcess store(program, folder, {"--products", "10", "--no-large-files"});
//     if (!store.isRunning()) ...
//     const int transfers = store.requestCount("GET /downloads/");   // since the last look
class SimulatorProcess final
{
public:
    SimulatorProcess(const QString& program, const QString& folder, const QStringList& arguments)
        : m_output(folder + QStringLiteral("/storesim-output"))
    {
        const QString addressFile = folder + QStringLiteral("/storesim-address");
        m_process.setStandardOutputFile(m_output.fileName());
        m_process.setStandardErrorFile(folder + QStringLiteral("/storesim-errors"));
        m_process.start(program, QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                             QStringLiteral("--address-file"), addressFile, QStringLiteral("--verbose")}
                                     + arguments);
        if (!m_process.waitForStarted())
            return;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 120000 && m_process.state() == QProcess::Running) {
            QFile address(addressFile);
            if (address.open(QIODevice::ReadOnly)) {
                m_baseUrl = QUrl(QString::fromUtf8(address.readAll().trimmed()));
                break;
            }
            QThread::msleep(20);
        }
        if (!m_output.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return;
        // The banner comes before the address file is written.
        const QString banner = QString::fromUtf8(m_output.readAll());
        m_applicationKey = QRegularExpression(QStringLiteral("application key: *(\\S+)")).match(banner).captured(1);
    }
    ~SimulatorProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }
    SimulatorProcess(const SimulatorProcess&) = delete;

    // The arguments with which it serves the benchmarks' sample library of
    // productCount products, the one whose cache the library views read.
    static QStringList sampleLibraryArguments(int productCount)
    {
        return {QStringLiteral("--products"), QString::number(productCount), QStringLiteral("--seed"),
                QStringLiteral("7"), QStringLiteral("--no-large-files"), QStringLiteral("--long-titles"),
                QStringLiteral("--described-checksums")};
    }
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    bool isRunning() const
    {
        return m_process.state() == QProcess::Running && m_baseUrl.isValid() && !m_applicationKey.isEmpty();
    }
    QUrl baseUrl() const { return m_baseUrl; }
    QString applicationKey() const { return m_applicationKey; }

    // The requests printed since the last call, as "METHOD /path -> status"
    // lines. The simulator prints each once its reply is decided, from its
    // own event loop: the lines are read until none came for a while.
    QStringList newRequests()
    {
        QStringList lines;
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 300) {
            m_pending += m_output.readAll();
            const int end = m_pending.lastIndexOf('\n');
            if (end >= 0) {
                for (const QByteArray& line : m_pending.left(end).split('\n'))
                    lines.append(QString::fromUtf8(line));
                m_pending.remove(0, end + 1);
                quiet.restart();
            }
            QThread::msleep(20);
        }
        return lines;
    }

    // How many of the lines start with the prefix ("POST /api/v1/file_tasks ").
    static int count(const QStringList& lines, const QString& prefix)
    {
        int n = 0;
        for (const QString& line : lines)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }

private:
    QProcess m_process;
    QFile m_output;
    QByteArray m_pending;
    QUrl m_baseUrl;
    QString m_applicationKey;
};
