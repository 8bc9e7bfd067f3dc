#include "scenetimer.h"

#include <QQmlEngine>

SceneTimer::SceneTimer(QObject* parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &SceneTimer::onTimeout);
}

void SceneTimer::declareQML()
{
    qmlRegisterType<SceneTimer>("SceneTimer", 1, 0, "SceneTimer");
}

void SceneTimer::setInterval(int interval)
{
    interval = qMax(0, interval);
    if (interval == m_timer.interval())
        return;
    // A running timer counts the new interval from now, as QML's Timer does.
    m_timer.setInterval(interval);
    if (m_timer.isActive())
        m_timer.start();
    emit intervalChanged();
}

void SceneTimer::setRunning(bool running)
{
    if (running == m_timer.isActive())
        return;
    if (running)
        m_timer.start();
    else
        m_timer.stop();
    emit runningChanged();
}

void SceneTimer::setRepeat(bool repeat)
{
    if (repeat == repeats())
        return;
    m_timer.setSingleShot(!repeat);
    emit repeatChanged();
}

void SceneTimer::restart()
{
    const bool wasRunning = m_timer.isActive();
    m_timer.start();
    if (!wasRunning)
        emit runningChanged();
}

void SceneTimer::onTimeout()
{
    // As with QML's Timer: a single shot reads as stopped in the handler, and
    // the change of running is told after it.
    const bool stopped = !m_timer.isActive();
    emit triggered();
    if (stopped)
        emit runningChanged();
}
