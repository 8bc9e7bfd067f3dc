#pragma once

#include <QJsonValue>
#include <QString>

// The old copy of a library file while the update that replaces it
// downloads: moved aside under a hidden name in its own folder, so that it can
// be put back when the update fails or is cancelled, and deleted once the
// update is verified. Kept in the file's cache record, since a download that
// runs at quit resumes at the next start.
struct ReplacedCopy
{
    QString hiddenPath;   // where the old copy waits
    QString originalPath; // where it was, and goes back to
    QString folder;       // the library or scanned folder it lay under
    QString localFileName;
    QString localFileHash;
    QString foundPath;    // where a scan had found it, if one had
    QString target;       // where the update is written, once it runs

    bool isValid() const { return !hiddenPath.isEmpty() && !originalPath.isEmpty(); }

    QJsonValue toJson() const;
    // An invalid copy for anything that is not such a record.
    static ReplacedCopy fromJson(const QJsonValue& value);
};
