#pragma once

#include <QObject>
#include <QTimer>

// The scenes' timer: Timer's interface over a QTimer.
//
// QML's own Timer is a pause animation on the animation clock. While only
// pauses run, Qt 5.15 stops the clock's driver; a Timer that starts again
// while the clock's queued stop is still on its way then has the driver
// stopped a second time ("QUnifiedTimer::stopAnimationDriver: driver is not
// running"). A scene that starts and stops its timers as the user scrolls
// meets that order now and then. This timer never touches the animation
// clock.
class SceneTimer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(bool running READ isRunning WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(bool repeat READ repeats WRITE setRepeat NOTIFY repeatChanged)

public:
    explicit SceneTimer(QObject* parent = nullptr);

    static void declareQML();

    int interval() const { return m_timer.interval(); }
    void setInterval(int interval);
    bool isRunning() const { return m_timer.isActive(); }
    void setRunning(bool running);
    bool repeats() const { return !m_timer.isSingleShot(); }
    void setRepeat(bool repeat);

    Q_INVOKABLE void start() { setRunning(true); }
    Q_INVOKABLE void stop() { setRunning(false); }
    Q_INVOKABLE void restart();

signals:
    void triggered();
    void intervalChanged();
    void runningChanged();
    void repeatChanged();

private:
    Q_DISABLE_COPY_MOVE(SceneTimer)

    void onTimeout();

    QTimer m_timer;
};
