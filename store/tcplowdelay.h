#pragma once

// Qt 5's HTTP layer leaves Nagle's algorithm on and writes a request's
// header and body in two writes, the body only once the GUI thread has handed
// it over. On a connection that is kept alive, the small body then waits for
// the server's acknowledgement of the header, which a server delays by about
// 40 ms (200 ms on some systems) while it waits for the rest of the request:
// every POST on a reused connection would stall that long. Qt gives no access
// to its sockets, so this switches Nagle's algorithm off on the process's
// connected TCP sockets: their small writes leave at once, as curl's do.
namespace TcpLowDelay
{

// Sets TCP_NODELAY on every connected TCP socket of the process that does
// not have it yet; returns how many it changed (0 where the platform offers
// no way to list them).
int enableOnConnectedSockets();

// Whether the socket has TCP_NODELAY set (false for anything but a TCP socket).
bool isEnabled(int socket);

} // namespace TcpLowDelay
