#pragma once

#include <QString>
#include <QUrl>

// Addresses of the store's services. Each comes from its environment variable
// when set, else from the default fixed at build time.
namespace StoreConfig {

// The store web site: the older REST service is under "/api/v1", the sign-in
// form pages and the default update information are its paths.
QUrl siteUrl();        // TAMARINDHALL_SITE_URL
// The host of the newer REST service ("/api/vBeta" is appended by the client).
QUrl apiUrl();         // TAMARINDHALL_API_URL
// The update information: TAMARINDHALL_UPDATE_URL, else the web site's
// "/library-client/current-version-linux.txt" ("-osx.txt" on macOS).
QUrl updateUrl();

// True for https addresses with a host, and for plain http only when the host
// is a loopback address ("localhost", 127.0.0.0/8, ::1). Everything the
// client sends to the store or downloads from it must pass this check.
bool isAllowedRemoteUrl(const QUrl& url);

// "scheme://host[:port]" + path, without a doubled "/".
QUrl joined(const QUrl& base, const QString& path);

} // namespace StoreConfig
