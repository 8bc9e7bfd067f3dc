/*
 * Drives another process's windows through one connection to the display named by DISPLAY, made in
 * the constructor and used by every call. Each query sends its request and waits at once for the
 * reply, and every reply is freed with std::free. windowsOf walks the window tree depth first from
 * the root of the connection's preferred screen and turns each window whose _NET_WM_PID matches
 * into a Window record through describe. click needs that record's root position to fill in its
 * events. closeWindow and click build raw events and hand them to send, which flushes them at
 * once; a driver that failed to connect keeps no root, which isConnected reports.
 */
#pragma once

// Drives the windows of another process on an X display as a window manager
// and a user would: finds the program's windows by its process id, asks a
// window to close (WM_DELETE_WINDOW, what a window manager sends for the
// close button) and clicks in a window. Events are sent to the windows
// themselves, so no input extension is needed.
//
//     XDisplayDriver x;                              // the display of DISPLAY
//     const auto windows = x.windowsOf(pid);
//     x.closeWindow(window);
//     x.click(trayIcon, 3);                          // right button

#include <QByteArray>
#include <QList>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

class XDisplayDriver final
{
public:
    // A snapshot that describe takes while windowsOf runs; nothing in it follows later changes to
    // the window.
    struct Window
    {
        xcb_window_t id = XCB_WINDOW_NONE;
        // The window in whose child list collect found this one, which need not be the root.
        xcb_window_t parent = XCB_WINDOW_NONE;
        // True when map_state is viewable: the window is mapped and so are all its ancestors.
        bool viewable = false;
        bool overrideRedirect = false;
        QString name;
        QList<xcb_atom_t> types; // _NET_WM_WINDOW_TYPE, most specific first
        // x and y are where the window's origin lies in root coordinates, found by translating (0,
        // 0); width and height come from its geometry, border excluded, and click adds its point
        // to x and y for the event's root position.
        int x = 0, y = 0, width = 0, height = 0; // geometry on the screen
    };

    // xcb_connect with no display name uses DISPLAY and writes the screen number it names into
    // m_screenNumber, which the loop then uses to reach that screen's root: DISPLAY=:0.1 gives 1
    // and one step.
    XDisplayDriver() : m_connection(xcb_connect(nullptr, &m_screenNumber))
    {
        // On a failed connection the root stays none, so isConnected reports false.
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        // The check on rem stops the walk when the setup lists fewer screens than the number asked
        // for.
        for (int i = 0; i < m_screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        m_root = screens.data ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
    }

    ~XDisplayDriver() { xcb_disconnect(m_connection); }

    XDisplayDriver(const XDisplayDriver&) = delete;
    XDisplayDriver& operator=(const XDisplayDriver&) = delete;

    bool isConnected() const { return !xcb_connection_has_error(m_connection) && m_root != XCB_WINDOW_NONE; }
    xcb_window_t root() const { return m_root; }

    // only_if_exists is 0, so the server creates the atom when it is not there yet; a missing
    // reply gives XCB_ATOM_NONE. Each call is a round trip, and windowsOf, closeWindow and
    // describe intern afresh every time.
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    // The window that owns the selection, or none.
    xcb_window_t selectionOwner(const char* selection)
    {
        // The selection's atom is interned first, so this takes two round trips; a missing reply
        // gives none.
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, atom(selection)), nullptr);
        const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
        std::free(reply);
        return owner;
    }

    // Every window of the process, at any depth (a tray icon lives inside
    // the tray host's window).
    QList<Window> windowsOf(qint64 pid)
    {
        QList<Window> found;
        // The _NET_WM_PID atom is looked up once and passed down the whole walk.
        collect(m_root, pid, atom("_NET_WM_PID"), found);
        return found;
    }

    // Nothing here waits for the window to go: the program that owns it decides, and a caller that
    // needs it gone has to poll windowsOf.
    void closeWindow(xcb_window_t window)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        send(window, reinterpret_cast<const char*>(&event));
    }

    // A press and a release of the button at the point of the window (its
    // middle when none is given).
    void click(const Window& window, int button, int x = -1, int y = -1)
    {
        // Either coordinate missing puts both at the middle: a 200 by 100 window at (50, 30) is
        // clicked at (100, 50), with a root position of (150, 80).
        if (x < 0 || y < 0) {
            x = window.width / 2;
            y = window.height / 2;
        }
        // The press goes first and the release second, each as its own event, sent and flushed.
        for (const bool press : {true, false}) {
            xcb_button_press_event_t event{};
            event.response_type = press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
            event.detail = xcb_button_t(button);
            event.time = XCB_CURRENT_TIME;
            event.root = m_root;
            event.event = window.id;
            event.child = XCB_WINDOW_NONE;
            event.event_x = int16_t(x);
            event.event_y = int16_t(y);
            // Positions are narrowed to the 16 bits the event fields hold.
            event.root_x = int16_t(window.x + x);
            event.root_y = int16_t(window.y + y);
            // The state holds the buttons down before the event: none for the press and the
            // clicked button for the release, so button 3 gives XCB_BUTTON_MASK_1 << 2, the mask
            // of button 3.
            event.state = press ? 0 : uint16_t(XCB_BUTTON_MASK_1 << (button - 1));
            event.same_screen = 1;
            send(window.id, reinterpret_cast<const char*>(&event));
        }
    }

private:
    // The event is passed as the 32 raw bytes of an X event; propagate is 0, so it is not handed
    // up to ancestors.
    void send(xcb_window_t window, const char* event)
    {
        // No mask: the event goes to the client that made the window.
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, event);
        // xcb_send_event only queues the request; the flush sends it now, and no reply is awaited.
        xcb_flush(m_connection);
    }

    // Each child is checked for a _NET_WM_PID of type CARDINAL, one 32-bit value, and is then
    // searched itself whether or not it matched, so a match's own subwindows and windows below
    // unmatched parents are found too. A failed tree query ends only that branch.
    void collect(xcb_window_t window, qint64 pid, xcb_atom_t pidAtom, QList<Window>& found)
    {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
        if (!tree)
            return;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        for (int i = 0; i < count; ++i) {
            const xcb_window_t child = children[i];
            xcb_get_property_reply_t* property = xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, child, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            // A property that is missing or of another type gives a reply of length 0, so only a
            // 4-byte value is compared with pid.
            if (property && xcb_get_property_value_length(property) == 4
                && *static_cast<const quint32*>(xcb_get_property_value(property)) == quint32(pid))
                found.append(describe(child, window));
            std::free(property);
            collect(child, pid, pidAtom, found);
        }
        std::free(tree);
    }

    // Each query stands alone: a missing reply leaves only that field at its default.
    Window describe(xcb_window_t id, xcb_window_t parent)
    {
        Window window;
        window.id = id;
        window.parent = parent;
        if (xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, id), nullptr)) {
            window.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            window.overrideRedirect = attributes->override_redirect;
            std::free(attributes);
        }
        if (xcb_get_geometry_reply_t* geometry =
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, id), nullptr)) {
            window.width = geometry->width;
            window.height = geometry->height;
            std::free(geometry);
        }
        if (xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
                m_connection, xcb_translate_coordinates(m_connection, id, m_root, 0, 0), nullptr)) {
            window.x = at->dst_x;
            window.y = at->dst_y;
            std::free(at);
        }
        // At most 16 atoms are read; a longer list of types is cut.
        xcb_get_property_reply_t* types = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, id, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 0, 16),
            nullptr);
        if (types) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(types));
            // The value length is in bytes, so it is divided by the size of an atom to count
            // atoms.
            for (int i = 0; i < xcb_get_property_value_length(types) / int(sizeof(xcb_atom_t)); ++i)
                window.types.append(atoms[i]);
            std::free(types);
        }
        // WM_NAME of any type, at most 256 four-byte units, is read as UTF-8 whatever it holds.
        xcb_get_property_reply_t* name = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, id, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256), nullptr);
        if (name) {
            window.name = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name)),
                                            xcb_get_property_value_length(name));
            std::free(name);
        }
        return window;
    }

    // Declared before m_connection so that its default is set first; otherwise it would overwrite
    // the number that xcb_connect writes into it in the constructor's initializer.
    int m_screenNumber = 0;
    // Made by xcb_connect and freed by xcb_disconnect in the destructor, which is why copying is
    // deleted.
    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};
