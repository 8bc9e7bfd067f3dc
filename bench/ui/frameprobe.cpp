// Loaded into a program with LD_PRELOAD by the start benchmarks, so that the
// program is measured as it is built and started: nothing of it changes but
// this observer. It reports on standard error, each line starting with
// "frameprobe":
//
//     frameprobe rows <monotonic ns> <rows in the list> <delegates drawn>
//         the first frame presented in which the list named by
//         TAMARINDHALL_PROBE_LIST shows rows: delegates inside the view,
//         visible, each with a visible text that is not empty
//     frameprobe memory <resident KiB> <peak resident KiB>
//         TAMARINDHALL_PROBE_SETTLE_MS after that frame (default 2000)
//     frameprobe stall <longest GUI-thread stall ms> <stalls over 50 ms>
//         from the first frame with rows to the memory line
//
// then it quits the program the way its window's close would.
//
// With TAMARINDHALL_PROBE_SIGNIN_KEY set, the program is to start signed out:
// once the sign-in scene has been presented and the start has settled, the
// probe enters that key in the scene's key field and starts the sign-in as
// the Log In button does, then reports
//
//     frameprobe signin <ns login sent> <ns first frame of the main scene>
//         <ns first frame with rows after the refresh> <ns refresh ended>
//         <rows>
//     frameprobe gap <ms> <scene, refresh or settle> <ms since the login>
//         each stall over 50 ms as it ends, named by where it began: before
//         the library scene's first frame, before the refresh's end (its
//         last page's work included), or after
//     frameprobe stall <longest GUI-thread stall ms> <stalls over 50 ms>
//         <where the longest fell>
//
// the stalls counted from the login to TAMARINDHALL_PROBE_SETTLE_MS after
// the first frame with rows once the first refresh has ended.

#include "benchfigures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <ctime>

namespace {

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool hasVisibleText(QQuickItem* item)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return false;
    const QVariant text = item->property("text");
    if (text.isValid() && !text.toString().isEmpty() && item->width() > 0 && item->height() > 0)
        return true;
    const auto children = item->childItems();
    for (QQuickItem* child : children) {
        if (hasVisibleText(child))
            return true;
    }
    return false;
}

// Delegates of the list that lie inside its viewport and show a text.
int drawnRows(QQuickItem* list)
{
    if (!list->isVisible() || list->opacity() <= 0 || list->width() <= 0 || list->height() <= 0)
        return 0;
    auto* content = list->property("contentItem").value<QQuickItem*>();
    if (!content)
        return 0;
    const double top = list->property("contentY").toDouble();
    const double bottom = top + list->height();
    int rows = 0;
    const auto delegates = content->childItems();
    for (QQuickItem* delegate : delegates) {
        if (delegate->height() <= 0 || delegate->y() + delegate->height() <= top || delegate->y() >= bottom)
            continue;
        if (hasVisibleText(delegate))
            ++rows;
    }
    return rows;
}

class FrameProbe final : public QObject
{
public:
    explicit FrameProbe(QObject* parent)
        : QObject(parent)
        , m_listName(qEnvironmentVariable("TAMARINDHALL_PROBE_LIST", QStringLiteral("libraryListView")))
        , m_settleMs(qEnvironmentVariableIntValue("TAMARINDHALL_PROBE_SETTLE_MS"))
        , m_signInKey(qEnvironmentVariable("TAMARINDHALL_PROBE_SIGNIN_KEY"))
    {
        if (m_settleMs <= 0)
            m_settleMs = 2000;
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_window && event->type() == QEvent::Show) {
            if (auto* window = qobject_cast<QQuickWindow*>(watched))
                watch(window);
        }
        return false;
    }

private:
    void watch(QQuickWindow* window)
    {
        m_window = window;
        QCoreApplication::instance()->removeEventFilter(this);
        if (!m_signInKey.isEmpty()) {
            watchSignIn();
            return;
        }
        // The scene is read while the GUI thread waits for the synchronisation;
        // the frame counts once it has been presented.
        connect(window, &QQuickWindow::afterSynchronizing, this, [this] {
            if (m_reported.load())
                return;
            QQuickItem* root = m_window->contentItem();
            if (!m_list)
                m_list = root ? root->findChild<QQuickItem*>(m_listName) : nullptr;
            if (!m_list)
                return;
            const int rows = drawnRows(m_list);
            if (rows > 0) {
                m_pendingRows.store(rows);
                m_pendingCount.store(m_list->property("count").toInt());
            }
        }, Qt::DirectConnection);
        connect(window, &QQuickWindow::frameSwapped, this, [this] {
            const int rows = m_pendingRows.load();
            if (rows <= 0 || m_reported.exchange(true))
                return;
            std::fprintf(stderr, "frameprobe rows %lld %d %d\n", static_cast<long long>(monotonicNs()),
                         m_pendingCount.load(), rows);
            std::fflush(stderr);
            QMetaObject::invokeMethod(this, &FrameProbe::settle, Qt::QueuedConnection);
        }, Qt::DirectConnection);
    }

    // The GUI thread's longest pause while the program settles, then the
    // memory, then the quit.
    void settle()
    {
        m_sinceTick.start();
        auto* ticks = new QTimer(this);
        ticks->setInterval(5);
        connect(ticks, &QTimer::timeout, this, [this] {
            const qint64 gap = m_sinceTick.restart();
            m_longestStall = qMax(m_longestStall, gap);
            if (gap > 50)
                ++m_stalls;
        });
        ticks->start();
        QTimer::singleShot(m_settleMs, this, [this, ticks] {
            ticks->stop();
            std::fprintf(stderr, "frameprobe memory %lld %lld\n", static_cast<long long>(statusKb("VmRSS")),
                         static_cast<long long>(statusKb("VmHWM")));
            std::fprintf(stderr, "frameprobe stall %lld %d\n", static_cast<long long>(m_longestStall), m_stalls);
            std::fflush(stderr);
            if (m_window)
                m_window->close();
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        });
    }

    QObject* remoteApi() const
    {
        auto* view = qobject_cast<QQuickView*>(m_window.data());
        QObject* app = view ? view->rootContext()->contextProperty(QStringLiteral("app")).value<QObject*>() : nullptr;
        return app ? app->property("remoteAPI").value<QObject*>() : nullptr;
    }

    QQuickItem* named(const QString& name) const
    {
        QQuickItem* root = m_window ? m_window->contentItem() : nullptr;
        return root ? root->findChild<QQuickItem*>(name) : nullptr;
    }

    // Sign-in mode: the first presented frame of the sign-in scene starts it.
    void watchSignIn()
    {
        connect(m_window, &QQuickWindow::afterSynchronizing, this, [this] {
            const qint64 phase = m_phase.load();
            if (phase == SignedOut) {
                if (named(QStringLiteral("loginWindow")))
                    m_pendingPhase.store(LoginShown);
                return;
            }
            if (phase == LoginSent) {
                QQuickItem* main = named(QStringLiteral("mainScreen"));
                if (main && main->isVisible())
                    m_pendingPhase.store(MainShown);
                return;
            }
            if (phase == Refreshed) {
                if (!m_list)
                    m_list = named(m_listName);
                const int rows = m_list ? drawnRows(m_list) : 0;
                if (rows > 0) {
                    m_pendingCount.store(m_list->property("count").toInt());
                    m_pendingPhase.store(RowsShown);
                }
            }
        }, Qt::DirectConnection);
        connect(m_window, &QQuickWindow::frameSwapped, this, [this] {
            const int pending = m_pendingPhase.exchange(0);
            if (pending == LoginShown && m_phase.load() == SignedOut) {
                m_phase.store(LoginPresented);
                // The start's own work first: the sign-in comes a moment later.
                QMetaObject::invokeMethod(this, [this] { QTimer::singleShot(500, this, &FrameProbe::signIn); },
                                          Qt::QueuedConnection);
            } else if (pending == MainShown && m_phase.load() == LoginSent) {
                m_mainShownNs.store(monotonicNs());
                m_phase.store(MainPresented);
            } else if (pending == RowsShown && m_phase.load() == Refreshed) {
                m_rowsShownNs.store(monotonicNs());
                m_phase.store(RowsPresented);
                QMetaObject::invokeMethod(this, &FrameProbe::settleSignIn, Qt::QueuedConnection);
            }
        }, Qt::DirectConnection);
    }

    void signIn()
    {
        QQuickItem* login = named(QStringLiteral("loginWindow"));
        QObject* api = remoteApi();
        if (!login || !api) {
            std::fprintf(stderr, "frameprobe error no sign-in scene or store client\n");
            std::fflush(stderr);
            QCoreApplication::exit(3);
            return;
        }
        m_api = api;
        login->setProperty("key", m_signInKey);
        m_sinceTick.start();
        auto* ticks = new QTimer(this);
        ticks->setInterval(5);
        connect(ticks, &QTimer::timeout, this, [this] {
            const qint64 gap = m_sinceTick.restart();
            // Where the stall began: before the library scene's first frame,
            // while the refresh was under way, or after its end.
            const qint64 began = monotonicNs() - gap * 1000000;
            const qint64 mainShown = m_mainShownNs.load();
            const QString where = mainShown == 0 || mainShown > began ? QStringLiteral("scene")
                                  : m_refreshedNs == 0 || m_refreshedNs > began ? QStringLiteral("refresh")
                                                                               : QStringLiteral("settle");
            if (gap > m_longestStall) {
                m_longestStall = gap;
                m_longestStallPhase = where;
            }
            if (gap > 50) {
                ++m_stalls;
                std::fprintf(stderr, "frameprobe gap %lld %s %lld\n", static_cast<long long>(gap), qPrintable(where),
                             static_cast<long long>((monotonicNs() - m_loginNs) / 1000000));
            }
            // The refresh: seen under way, then ended.
            const bool refreshing = m_api && m_api->property("isRefreshing").toBool();
            const int phase = m_phase.load();
            if (refreshing && !m_refreshSeen) {
                m_refreshSeen = true;
            } else if (!refreshing && m_refreshSeen && m_refreshedNs == 0) {
                m_refreshedNs = monotonicNs();
            }
            if (m_refreshedNs != 0 && phase == MainPresented) {
                m_phase.store(Refreshed);
                if (m_window)
                    m_window->update();
            }
        });
        m_loginNs = monotonicNs();
        m_phase.store(LoginSent);
        ticks->start();
        QMetaObject::invokeMethod(login, "startSignIn");
    }

    void settleSignIn()
    {
        QTimer::singleShot(m_settleMs, this, [this] {
            std::fprintf(stderr, "frameprobe signin %lld %lld %lld %lld %d\n", static_cast<long long>(m_loginNs),
                         static_cast<long long>(m_mainShownNs.load()), static_cast<long long>(m_rowsShownNs.load()),
                         static_cast<long long>(m_refreshedNs), m_pendingCount.load());
            std::fprintf(stderr, "frameprobe stall %lld %d %s\n", static_cast<long long>(m_longestStall), m_stalls,
                         qPrintable(m_longestStallPhase));
            std::fflush(stderr);
            if (m_window)
                m_window->close();
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        });
    }

    enum SignInPhase { SignedOut = 0, LoginShown, LoginPresented, LoginSent, MainShown, MainPresented, Refreshed,
                       RowsShown, RowsPresented };

    const QString m_listName;
    int m_settleMs = 2000;
    const QString m_signInKey;
    std::atomic<int> m_phase{SignedOut};
    std::atomic<int> m_pendingPhase{0};
    std::atomic<qint64> m_mainShownNs{0};
    std::atomic<qint64> m_rowsShownNs{0};
    qint64 m_loginNs = 0;
    qint64 m_refreshedNs = 0;
    bool m_refreshSeen = false;
    QPointer<QObject> m_api;
    QString m_longestStallPhase;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_list;
    std::atomic<int> m_pendingRows{0};
    std::atomic<int> m_pendingCount{0};
    std::atomic<bool> m_reported{false};
    QElapsedTimer m_sinceTick;
    qint64 m_longestStall = 0;
    int m_stalls = 0;
};

void installProbe()
{
    // A Qt program that is not a GUI one (a helper it starts) is left alone.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        new FrameProbe(QCoreApplication::instance());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
