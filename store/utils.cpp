#include "utils.h"

#include "jsonvalues.h"
#include "libraryfile.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QUrl>

#include <syslog.h>

namespace {

QString localPathOf(const QString& path)
{
    if (path.startsWith(QLatin1String("file://")))
        return QUrl(path).toLocalFile();
    return path;
}

} // namespace

int Utils::deleteFile(const QString& path, bool permanently)
{
    const QString localPath = localPathOf(path);
    if (permanently) {
        const QFileInfo info(localPath);
        if (!info.exists() && !info.isSymLink())
            return DeleteSucceeded;
        return QFile::remove(localPath) ? DeleteSucceeded : DeleteFailed;
    }

    QFile file(localPath);
    if (file.moveToTrash())
        return DeleteSucceeded;
    // The program's own log is the caller's; this line is for the system's.
    syslog(LOG_ERR, "Deleting file result:%d, new url %s, error %s:", 0, "(null)",
           file.errorString().toLocal8Bit().constData());
    return DeleteFailed;
}

bool Utils::updateLibraryFileHashes(const QJsonArray& checksums, LibraryFile* file)
{
    if (!file || checksums.isEmpty())
        return false;
    QMap<QString, QDateTime> hashes;
    for (const QJsonValue& element : checksums) {
        const QJsonObject checksum = element.toObject();
        const QString text = checksum.value(QLatin1String("checksum")).toString();
        // An entry without a checksum would match the empty hash of a file that
        // could not be read.
        if (text.isEmpty())
            continue;
        // The store may add a zone or fraction after the seconds; they are not read.
        hashes.insert(text,
                      JsonValues::toDateTime(checksum.value(QLatin1String("checksum_date")).toString(),
                                             QLatin1Char(' ')));
    }
    // Only a change of known checksums is news: a refresh of a large library
    // lists the same checksums for every file again (and the first refresh
    // lists every file's first ones), and a line each made the log tens of
    // megabytes.
    const QMap<QString, QDateTime> known = file->cryptographicHashesMap();
    if (!known.isEmpty() && known != hashes)
        qDebug().noquote() << "INFO: "
                           << QStringLiteral("File's checksums updated. File: %1. Checksums: ").arg(file->serverFileName())
                           << checksums;
    file->setCryptographicHashesMap(hashes);
    return true;
}

bool Utils::validateCryptographicHash(const LibraryFile* file)
{
    if (!file)
        return false;
    const QMap<QString, QDateTime> hashes = file->cryptographicHashesMap();
    return hashes.isEmpty() || hashes.contains(file->localFileHash());
}
