#pragma once

#include <QString>
#include <QStringList>

// File-system steps on the local copies of library files that must not go
// wrong quietly: moves that never replace an existing file, and the check
// that a path lies inside one of the folders the program manages.
class LocalFiles final
{
public:
    LocalFiles() = delete;

    // Moves a file to a new name in one atomic step that fails, instead of
    // replacing it, when the new name already exists.
    static bool renameWithoutReplacing(const QString& from, const QString& to);

    // True when the path, with every symbolic link resolved, names an
    // existing regular file below one of the folders.
    static bool isFileInside(const QString& path, const QStringList& folders);

    // The numbered name under which an old copy is kept beside its update:
    // the name split at its last dot (unless that dot is its first
    // character), with ".old-" and the number in three digits before the
    // extension: "Atlas.pdf" and 3 give "Atlas.old-003.pdf".
    static QString numberedOldName(const QString& fileName, int number);

    // Clears every execute permission of the file; false when one was set
    // and could not be cleared.
    static bool removeExecutePermissions(const QString& path);
};
