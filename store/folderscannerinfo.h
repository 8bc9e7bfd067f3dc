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
    // Where the library puts a folder or file whose name starts with a dot,
    // as paths under the scanned folder (".Pub", "Pub/.Title", "Pub/Title/.a.pdf"):
    // a publisher folder at the top, a title folder in its publisher's, a file
    // in its title folder. The walk passes every other hidden file and folder
    // by, also one that bears such a name elsewhere: copies set aside for an
    // update, the system's and other programs' own files, Trash folders.
    QSet<QString> hiddenPaths;
};
