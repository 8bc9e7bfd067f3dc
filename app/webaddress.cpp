/*
 * Reads outside text as an absolute http or https address with a host; anything else yields an
 * empty, invalid QUrl, which isWebAddress tests.
 */
#include "webaddress.h"

namespace WebAddress {

QUrl parse(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return url;
}

bool isWebAddress(const QString& text)
{
    return parse(text).isValid();
}

} // namespace WebAddress
