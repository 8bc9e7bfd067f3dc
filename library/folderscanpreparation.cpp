/*
 * Prepares a folder scan's input in time slices. The constructor snapshots guarded pointers to the
 * library's products. start posts prepareSlice to the event loop. Each slice feeds product file
 * data into m_info until its time is spent, then posts itself again, keeping m_next. The last
 * slice emits prepared, and takeInfo hands the result over.
 */
#include "folderscanpreparation.h"

#include "itemfilesmodel.h"
#include "libraryitem.h"
#include "onlinelibrary.h"

#include <QElapsedTimer>

FolderScanPreparation::FolderScanPreparation(const OnlineLibrary* library, QObject* parent)
    : QObject(parent)
{
    const int count = library->rowCount();
    m_items.reserve(count);
    for (int row = 0; row < count; ++row)
        m_items.append(library->libraryItem(row));
}

FolderScanPreparation::~FolderScanPreparation() = default;

void FolderScanPreparation::start()
{
    QMetaObject::invokeMethod(this, &FolderScanPreparation::prepareSlice, Qt::QueuedConnection);
}

void FolderScanPreparation::prepareSlice()
{
    QElapsedTimer slice;
    slice.start();
    // The clock is read every few products: a product takes microseconds.
    constexpr int productsPerCheck = 32;
    while (m_next < m_items.size()) {
        const int end = qMin(m_next + productsPerCheck, m_items.size());
        for (; m_next < end; ++m_next) {
            // A product deleted since the snapshot reads as null and is skipped.
            if (const LibraryItem* item = m_items.at(m_next))
                item->filesModel()->prepareFilesHashMap(m_info);
        }
        if (m_next < m_items.size() && slice.elapsed() >= sliceMs) {
            start();
            return;
        }
    }
    m_items = QVector<QPointer<LibraryItem>>();
    emit prepared();
}

FolderScannerInfo FolderScanPreparation::takeInfo()
{
    FolderScannerInfo info = std::move(m_info);
    m_info = FolderScannerInfo();
    return info;
}
