#pragma once

#include <QString>

namespace HTTP {

enum RequestMethod
{
    GET = 0,
    POST = 1,
    DELETE = 2,
    PATCH = 3
};

// The verb as it goes on the wire and into the request log line.
inline QString verbose(RequestMethod method)
{
    switch (method) {
    case GET:
        return QStringLiteral("GET");
    case POST:
        return QStringLiteral("POST");
    case DELETE:
        return QStringLiteral("DELETE");
    case PATCH:
        return QStringLiteral("PATCH");
    }
    return QString();
}

} // namespace HTTP
