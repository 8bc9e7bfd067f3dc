#pragma once

#include <QDateTime>
#include <QMap>
#include <QMultiHash>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>

class LibraryFile;

// The input of a folder scan, built on the GUI thread and copied to the scan
// thread, which uses the file references only to name a file in its reports.
struct FolderScannerInfo
{
    // Every server checksum with each library file that lists it.
    QMultiHash<QString, QPointer<LibraryFile>> filesByHash;
    // Every downloaded file that has a checksum, by its full local path, with
    // its recorded local modification time when the input was built.
    QMap<QString, QPair<QPointer<LibraryFile>, QDateTime>> downloadedFilesByPath;
    // The names with a leading dot that the library gives its files and
    // folders. Such names are hidden on disk, and the walk passes every other
    // hidden file and folder by: copies set aside for an update, the system's
    // and other programs' own files, Trash folders.
    QSet<QString> hiddenNames;
};
