#pragma once

#include "folderscannerinfo.h"

#include <QSharedDataPointer>
#include <QString>

// A folder scan's own copy of its input and of the folder to walk. Copies
// share their data until one of them is written.
class FolderScannerTaskData
{
public:
    FolderScannerTaskData(FolderScannerInfo info, const QString& folder);
    FolderScannerTaskData(const FolderScannerTaskData& other);
    FolderScannerTaskData& operator=(const FolderScannerTaskData& other);
    virtual ~FolderScannerTaskData();

    // Writable access; detaches a shared copy.
    FolderScannerInfo& folderScannerInfo();
    const FolderScannerInfo& folderScannerInfo() const;
    QString folder() const;

private:
    class Private;
    QSharedDataPointer<Private> d;
};
