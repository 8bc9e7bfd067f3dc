#include "utils.h"

#include "libraryfile.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

bool Utils::updateLibraryFileHashes(const QJsonArray& checksums, LibraryFile* file)
{
    if (!file || checksums.isEmpty())
        return false;
    QMap<QString, QDateTime> hashes;
    for (const QJsonValue& element : checksums) {
        const QJsonObject checksum = element.toObject();
        // The store may add a zone or fraction after the seconds; they are not read.
        hashes.insert(checksum.value(QLatin1String("checksum")).toString(),
                      QDateTime::fromString(checksum.value(QLatin1String("checksum_date")).toString().left(19),
                                            QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    }
    qDebug().noquote() << "INFO: "
             << QStringLiteral("File's checksums updated. File: %1. Checksums: ").arg(file->serverFileName())
             << checksums;
    file->setCryptographicHashesMap(hashes);
    return true;
}
