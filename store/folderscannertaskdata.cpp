/*
 * Holds a scan's input and folder behind one implicitly shared Private, so copying the task data,
 * as FolderScannerTask's constructor and its reassignment do, shares the maps instead of
 * duplicating them until a writer detaches.
 */
#include "folderscannertaskdata.h"

class FolderScannerTaskData::Private : public QSharedData
{
public:
    Private(FolderScannerInfo info, const QString& folder)
        : info(std::move(info))
        , folder(folder)
    {
    }

    FolderScannerInfo info;
    QString folder;
};

FolderScannerTaskData::FolderScannerTaskData(FolderScannerInfo info, const QString& folder)
    : d(new Private(std::move(info), folder))
{
}

FolderScannerTaskData::FolderScannerTaskData(const FolderScannerTaskData& other) = default;

FolderScannerTaskData& FolderScannerTaskData::operator=(const FolderScannerTaskData& other) = default;

FolderScannerTaskData::~FolderScannerTaskData() = default;

// Goes through the non-const operator-> of QSharedDataPointer, which detaches first when another
// copy still shares the Private.
FolderScannerInfo& FolderScannerTaskData::folderScannerInfo()
{
    return d->info;
}

const FolderScannerInfo& FolderScannerTaskData::folderScannerInfo() const
{
    return d->info;
}

QString FolderScannerTaskData::folder() const
{
    return d->folder;
}
