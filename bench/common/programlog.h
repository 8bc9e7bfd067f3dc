#pragma once

#include "logger.h"

#include <QtGlobal>

#include <memory>

// The program's day log, as the program keeps it by default: every message
// appended to a file, here in the benchmark's own folder, so that what the
// log lines cost is measured too. As in the program, the switch
// Logger::setLoggingEnabled() opens and closes it. The console copy is left out: a desktop
// program's standard output goes nowhere, and the figures are printed there.
// Link `appcore`.
//
//     ProgramLog log(dir.path());   // logs into dir until it goes
class ProgramLog final
{
public:
    explicit ProgramLog(const QString& folder) : m_logger(std::make_unique<Logger>(folder))
    {
        m_logger->setGate(&Logger::loggingEnabled);
        s_logger = m_logger.get();
        m_previous = qInstallMessageHandler(&ProgramLog::handle);
    }
    ~ProgramLog()
    {
        qInstallMessageHandler(m_previous);
        s_logger = nullptr;
    }
    ProgramLog(const ProgramLog&) = delete;
    ProgramLog& operator=(const ProgramLog&) = delete;

    QString filePath() const { return m_logger->logFilePath(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_logger)
            s_logger->writeQtMessage(type, context, message);
    }

    static inline Logger* s_logger = nullptr;
    std::unique_ptr<Logger> m_logger;
    QtMessageHandler m_previous = nullptr;
};
