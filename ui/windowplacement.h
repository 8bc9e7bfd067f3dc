#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QQuickWindow;
class QScreen;

// Keeps a window inside the screen it opens on. A window manager may place a
// new window, or a size stored on a larger screen may put it, partly past the
// screen's edge or under a panel: the window is moved in, and made smaller
// where it is larger than the screen's available area. "WindowPlacement" in
// QML (a singleton of the module "WindowPlacement" 1.0).
class WindowPlacement final : public QObject
{
    Q_OBJECT

public:
    explicit WindowPlacement(QObject* parent = nullptr);

    static void declareQML();

    // The geometry (without the frame) of a window whose frame has those
    // margins, moved and then shrunk so that the frame lies inside the
    // available area, but never below the minimum size: a window whose
    // minimum is larger than the area keeps its top left corner in it.
    static QRect fitted(const QRect& geometry, const QMargins& frame, const QRect& available,
                        const QSize& minimum = QSize());

    // The available area of the screen under the middle of the geometry;
    // of the fallback screen (the primary one when null) when none is there.
    static QRect availableGeometryAt(const QRect& geometry, const QScreen* fallback = nullptr);

    // Fits the window (a QWindow) into the available area of its screen; the
    // first time it is shown (centreOverParent), centred over its transient
    // parent first, as the framework would place it. A window that has no
    // frame yet is taken to get one like its transient parent's.
    Q_INVOKABLE void fitIntoScreen(QObject* window, bool centreOverParent = false) const;

    // Fits the window into its screen once more after its first frame, when
    // the window manager has given it its frame: a geometry set before the
    // window showed could not count the frame in.
    static void fitIntoScreenWhenFramed(QQuickWindow* window);

private:
    Q_DISABLE_COPY_MOVE(WindowPlacement)
};
