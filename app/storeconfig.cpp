/*
 * Gives the store's service addresses from environment variables, falling back to build-time
 * defaults, and checks remote addresses; updateUrl and the default paths are built with joined on
 * siteUrl.
 */
#include "storeconfig.h"

#include "storeconfig_defaults.h"

#include <QHostAddress>

namespace {

QUrl fromEnvironment(const char* name, const char* fallback)
{
    // An unset variable and one set to an empty value both fall back to the default.
    const QByteArray value = qgetenv(name);
    return QUrl(QString::fromUtf8(value.isEmpty() ? QByteArray(fallback) : value));
}

} // namespace

namespace StoreConfig {

QUrl siteUrl()
{
    return fromEnvironment("TAMARINDHALL_SITE_URL", TAMARINDHALL_DEFAULT_SITE_URL);
}

QUrl apiUrl()
{
    return fromEnvironment("TAMARINDHALL_API_URL", TAMARINDHALL_DEFAULT_API_URL);
}

QUrl updateUrl()
{
    const QByteArray value = qgetenv("TAMARINDHALL_UPDATE_URL");
    if (!value.isEmpty())
        return QUrl(QString::fromUtf8(value));
    // An empty build-time update default means the address is derived from the site.
    if (qstrlen(TAMARINDHALL_DEFAULT_UPDATE_URL) > 0)
        return QUrl(QString::fromUtf8(TAMARINDHALL_DEFAULT_UPDATE_URL));
#ifdef Q_OS_MACOS
    return joined(siteUrl(), QStringLiteral("/library-client/current-version-osx.txt"));
#else
    return joined(siteUrl(), QStringLiteral("/library-client/current-version-linux.txt"));
#endif
}

bool isAllowedRemoteUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    // Host names other than localhost give a null address and are refused; numeric ones pass only
    // as loopback.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QUrl joined(const QUrl& base, const QString& path)
{
    QString text = base.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    if (!path.startsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return QUrl(text + path);
}

} // namespace StoreConfig
