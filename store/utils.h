#pragma once

class LibraryFile;
class QJsonArray;

// Static helpers that several parts share.
class Utils final
{
public:
    Utils() = delete;

    // The store's checksum list ({"checksum", "checksum_date"} objects) into
    // the file's checksum map; false, changing nothing, for a null file or an
    // empty list.
    static bool updateLibraryFileHashes(const QJsonArray& checksums, LibraryFile* file);
};
