#pragma once

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

// Waits until `spy` has recorded `count` signals in all. QSignalSpy::wait()
// waits for one more signal from the moment it is called, so it misses a
// signal that an earlier wait already let through and then waits for one that
// never comes; counting sees it. When `failure` records a signal first, the
// wait ends at once, so a test waiting for success fails on a wrong reply
// instead of running into its time limit.
[[nodiscard]] inline bool waitForSignals(QSignalSpy& spy, int count, int timeoutMs,
                                         const QSignalSpy* failure = nullptr)
{
    // QSignalSpy::wait() returns as soon as the signal comes, before objects
    // deleted later in its handlers are gone, as tests of deferred deletion
    // expect: waited on in slices while a failure is watched.
    const QDeadlineTimer deadline(timeoutMs);
    while (spy.count() < count) {
        if (failure && !failure->isEmpty())
            return false;
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        spy.wait(int(failure ? qMin<qint64>(left, 50) : left));
    }
    return true;
}

// The arguments of the first signal `failure` recorded, for a test's message.
inline QByteArray failureText(const QSignalSpy& failure)
{
    if (failure.isEmpty())
        return QByteArrayLiteral("no failure signal");
    QStringList arguments;
    for (const QVariant& argument : failure.first())
        arguments << argument.toString();
    return "failed: " + arguments.join(QLatin1String(", ")).toUtf8();
}
