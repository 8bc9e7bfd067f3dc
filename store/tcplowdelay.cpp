/*
 * Sets TCP_NODELAY on the process's sockets, found by listing /proc/self/fd. Each numeric entry
 * that is a connected IPv4 or IPv6 stream socket without the option gets it, and the sockets
 * changed are counted. Other platforms report nothing enabled and change nothing.
 */
#include "tcplowdelay.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdlib>
#endif

namespace TcpLowDelay
{

#ifdef Q_OS_LINUX

namespace
{

bool isConnectedTcpSocket(int fd)
{
    int type = 0;
    socklen_t length = sizeof(type);
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
        return false;
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof(peer);
    // Listening sockets have no peer; local (Unix) sockets are no TCP.
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
        return false;
    return peer.ss_family == AF_INET || peer.ss_family == AF_INET6;
}

bool noDelaySet(int fd)
{
    int value = 0;
    socklen_t length = sizeof(value);
    return ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &length) == 0 && value != 0;
}

} // namespace

bool isEnabled(int socket)
{
    return isConnectedTcpSocket(socket) && noDelaySet(socket);
}

int enableOnConnectedSockets()
{
    DIR* descriptors = ::opendir("/proc/self/fd");
    if (!descriptors)
        return 0;
    // The directory stream holds a descriptor of its own, which the listing also shows; it is
    // skipped below.
    const int own = ::dirfd(descriptors);
    int changed = 0;
    // A descriptor that another thread closes meanwhile, or reuses for
    // something else, only makes one of these calls fail.
    while (const dirent* entry = ::readdir(descriptors)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Only names that are a whole number pass. For "." strtol stops at once, so end equals
        // d_name; for a name like "12x", end stops at 'x', which is not the terminator.
        if (end == entry->d_name || *end != '\0' || fd == own || fd < 0)
            continue;
        const int socket = int(fd);
        // Sockets that already have the option are not counted, so a second call with no new
        // connections returns 0.
        if (!isConnectedTcpSocket(socket) || noDelaySet(socket))
            continue;
        const int on = 1;
        if (::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) == 0)
            ++changed;
    }
    ::closedir(descriptors);
    return changed;
}

#else

bool isEnabled(int)
{
    return false;
}

int enableOnConnectedSockets()
{
    return 0;
}

#endif

} // namespace TcpLowDelay
