#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <ctime>

// Marks of the program's start on standard error, "starttrace <monotonic ns>
// <what>", when TAMARINDHALL_START_TRACE is set: the start benchmark prints
// them as the start's timeline. Nothing is written otherwise.
namespace StartTrace {

inline bool enabled()
{
    static const bool on = qEnvironmentVariableIsSet("TAMARINDHALL_START_TRACE");
    return on;
}

inline void mark(const char* what)
{
    if (!enabled())
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    std::fprintf(stderr, "starttrace %lld %s (thread cpu %.1f ms)\n",
                 static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec, what,
                 double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
    std::fflush(stderr);
}

} // namespace StartTrace
