/*
 * Converts a ReplacedCopy to and from the JSON object kept in the file's cache record, one string
 * member per fixed key.
 */
#include "replacedcopy.h"

#include <QJsonObject>

namespace {
// toJson and fromJson share these keys, so a copy written before quitting is read back at the next
// start.
const QString hiddenPathKey = QStringLiteral("hiddenPath");
const QString originalPathKey = QStringLiteral("originalPath");
const QString folderKey = QStringLiteral("folder");
const QString localFileNameKey = QStringLiteral("localFileName");
const QString localFileHashKey = QStringLiteral("localFileHash");
const QString foundPathKey = QStringLiteral("foundPath");
const QString targetKey = QStringLiteral("target");
} // namespace

QJsonValue ReplacedCopy::toJson() const
{
    return QJsonObject{
        {hiddenPathKey, hiddenPath},       {originalPathKey, originalPath}, {folderKey, folder},
        {localFileNameKey, localFileName}, {localFileHashKey, localFileHash}, {foundPathKey, foundPath},
        {targetKey, target},
    };
}

ReplacedCopy ReplacedCopy::fromJson(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    ReplacedCopy copy;
    copy.hiddenPath = object.value(hiddenPathKey).toString();
    copy.originalPath = object.value(originalPathKey).toString();
    copy.folder = object.value(folderKey).toString();
    copy.localFileName = object.value(localFileNameKey).toString();
    copy.localFileHash = object.value(localFileHashKey).toString();
    copy.foundPath = object.value(foundPathKey).toString();
    copy.target = object.value(targetKey).toString();
    // A value that is not an object reads as empty in every field. Either path missing gives a
    // default copy rather than a partly filled one.
    return copy.isValid() ? copy : ReplacedCopy();
}
