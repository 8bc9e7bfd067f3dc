#pragma once

#include <QString>
#include <QUrl>

// Addresses from outside (the store's cover addresses, links in documents)
// that the program hands on to be loaded or opened.
namespace WebAddress {

// The text as an absolute http or https address with a host, read the
// tolerant way the image loader and the system's browser read it (a blank or
// a "|" in it is percent-encoded, not refused); an invalid address when it is
// none.
QUrl parse(const QString& text);

bool isWebAddress(const QString& text);

} // namespace WebAddress
