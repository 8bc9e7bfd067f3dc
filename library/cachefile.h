#pragma once

#include "modelformat.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include <functional>

class QIODevice;

class QJsonParseError;

// What the library and collections caches share: where a cache file lives,
// how its content is read in each format, and how it is replaced.
namespace CacheFile {

// The application-data folder followed by "/", the base name and the
// format's extension ("dat" or "js"); empty without an application to give
// that folder.
QString path(const QString& baseName, ModelFormat format);

// The whole file; false when it does not open.
bool read(const QString& path, QByteArray& content);

// Binary: Qt's binary JSON, validated (an empty document when it is not
// valid). Text: JSON text; error tells whether it parsed.
QJsonDocument parse(const QByteArray& content, ModelFormat format, QJsonParseError* error = nullptr);

// The content is written aside and renamed over the file, never truncated in
// place: a failed write leaves the old file whole. False with a reason.
bool replace(const QString& path, const QByteArray& content, QString* error);
// The same, the content written by write into the file as it is made (write
// returns false to give up, and the old file stays).
bool replace(const QString& path, const std::function<bool(QIODevice& file)>& write, QString* error);

} // namespace CacheFile
