#pragma once

#include <QString>

class LibraryFile;
class QJsonArray;

// Static helpers that several parts share.
class Utils final
{
public:
    Utils() = delete;

    // Result codes of deleteFile.
    static constexpr int DeleteSucceeded = 0;
    static constexpr int DeleteFailed = 2;

    // Removes the file for good, or moves it to the user's Trash; a "file://"
    // address is taken as the local file it names. Permanent removal of a
    // missing file succeeds; a move to the Trash of a missing file fails.
    // A failed move is reported to the system log.
    static int deleteFile(const QString& path, bool permanently);

    // The store's checksum list ({"checksum", "checksum_date"} objects) into
    // the file's checksum map; false, changing nothing, for a null file or an
    // empty list.
    static bool updateLibraryFileHashes(const QJsonArray& checksums, LibraryFile* file);

    // True when the file's local checksum is one the store lists for it, or
    // when the store lists none.
    static bool validateCryptographicHash(const LibraryFile* file);
};
