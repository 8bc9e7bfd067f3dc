#include "cachefile.h"

#include "applicationcontext.h"

#include <QFile>
#include <QSaveFile>

namespace CacheFile {

QString path(const QString& baseName, ModelFormat format)
{
    ApplicationContext* context = ApplicationContext::instance();
    const QString folder = context ? context->appDataFolder() : QString();
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + baseName + QLatin1Char('.')
           + QLatin1String(format == ModelFormat::Binary ? "dat" : "js");
}

bool read(const QString& path, QByteArray& content)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    content = file.readAll();
    return true;
}

QJsonDocument parse(const QByteArray& content, ModelFormat format, QJsonParseError* error)
{
    if (format == ModelFormat::Text)
        return QJsonDocument::fromJson(content, error);
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QJsonDocument::fromBinaryData(content, QJsonDocument::Validate);
    QT_WARNING_POP
}

bool replace(const QString& path, const QByteArray& content, QString* error)
{
    QSaveFile file(path);
    // The explicit flush: a small content sits in the file's buffer until the
    // commit, whose own flush failing (a full disk) would not stop it from
    // renaming an empty file over the old one.
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    // An uncommitted file removes what it wrote aside; the old file stays.
    return false;
}

bool replace(const QString& path, const std::function<bool(QIODevice& file)>& write, QString* error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && write(file) && file.flush() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace CacheFile
