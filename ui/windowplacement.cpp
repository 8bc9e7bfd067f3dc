/*
 * Fits a window's frame into the available area of the screen under it. fitted() does the
 * arithmetic on plain rectangles, availableGeometryAt() picks the screen, and fitIntoScreen()
 * joins them for a live QWindow, borrowing the transient parent's frame when the window has none
 * yet. fitIntoScreenWhenFramed() repeats that fit once after the first swapped frame.
 */
#include "windowplacement.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QWindow>

#include <memory>

WindowPlacement::WindowPlacement(QObject* parent) : QObject(parent) {}

void WindowPlacement::declareQML()
{
    qmlRegisterSingletonType<WindowPlacement>("WindowPlacement", 1, 0, "WindowPlacement",
                                              [](QQmlEngine*, QJSEngine*) -> QObject* { return new WindowPlacement; });
}

QRect WindowPlacement::fitted(const QRect& geometry, const QMargins& frame, const QRect& available,
                              const QSize& minimum)
{
    // An invalid area, as when no screen is found, or an invalid geometry leaves the window as it
    // is.
    if (!available.isValid() || !geometry.isValid())
        return geometry;
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    // Shrinks to the area less the frame first, then grows back to the minimum (at least 1×1), so
    // the minimum wins where the two disagree.
    const QSize size = geometry.size()
                           .boundedTo(QSize(available.width() - frameWidth, available.height() - frameHeight))
                           .expandedTo(minimum.isValid() ? minimum : QSize(1, 1));
    // The frame's top left corner: inside, and as far from the right and
    // bottom edges as the frame needs.
    const int outerWidth = size.width() + frameWidth;
    const int outerHeight = size.height() + frameHeight;
    // Example: area x 0..1920, frame 5+5, width 1000 gives outerWidth 1010; a window at x 1500 has
    // its frame at 1495, clamped to 1920-1010 = 910, so the window's x becomes 915. The outer qMax
    // keeps an oversized frame's left edge at the area's start.
    const int left =
        qMax(available.x(), qMin(geometry.x() - frame.left(), available.x() + available.width() - outerWidth));
    const int top =
        qMax(available.y(), qMin(geometry.y() - frame.top(), available.y() + available.height() - outerHeight));
    return QRect(QPoint(left + frame.left(), top + frame.top()), size);
}

QRect WindowPlacement::availableGeometryAt(const QRect& geometry, const QScreen* fallback)
{
    const QScreen* screen = QGuiApplication::screenAt(geometry.center());
    if (!screen)
        screen = fallback ? fallback : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void WindowPlacement::fitIntoScreen(QObject* object, bool centreOverParent) const
{
    auto* window = qobject_cast<QWindow*>(object);
    if (!window)
        return;
    QRect geometry = window->geometry();
    const QWindow* parent = window->transientParent();
    // The screen is then looked up at the moved centre, so a centred child fits the parent's
    // screen.
    if (centreOverParent && parent)
        geometry.moveCenter(parent->geometry().center());
    QMargins frame = window->frameMargins();
    if (frame.isNull() && parent)
        frame = parent->frameMargins();
    const QRect target =
        fitted(geometry, frame, availableGeometryAt(geometry, window->screen()), window->minimumSize());
    if (target != window->geometry())
        window->setGeometry(target);
}

void WindowPlacement::fitIntoScreenWhenFramed(QQuickWindow* window)
{
    if (!window)
        return;
    struct Once
    {
        QMetaObject::Connection connection;
        bool done = false;
    };
    // The frame is shown from the render thread: the fitting waits for the
    // window's own thread, once (frames already queued by then do nothing).
    auto once = std::make_shared<Once>();
    once->connection = connect(
        window, &QQuickWindow::frameSwapped, window,
        [window, once] {
            if (once->done)
                return;
            once->done = true;
            // The shared Once lets the handler cut its own connection from inside.
            disconnect(once->connection);
            WindowPlacement().fitIntoScreen(window);
        },
        Qt::QueuedConnection);
}
