#pragma once

#include "folderscannerinfo.h"

#include <QObject>
#include <QPointer>
#include <QVector>

class LibraryItem;
class OnlineLibrary;

// Builds the input of a folder scan from the library's products a slice at a
// time, about sliceMs of work per turn of the event loop, so that a large
// library never holds up the GUI thread. The input is what building it at
// once would give of the products listed when it started; products removed
// meanwhile are left out. Deleting it drops an unfinished preparation.
class FolderScanPreparation final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderScanPreparation)

public:
    explicit FolderScanPreparation(const OnlineLibrary* library, QObject* parent = nullptr);
    ~FolderScanPreparation() override;

    // Starts building with the next turn of the event loop.
    void start();
    // The input once prepared; it leaves this object.
    FolderScannerInfo takeInfo();

    static constexpr int sliceMs = 8;

signals:
    void prepared();

private:
    void prepareSlice();

    QVector<QPointer<LibraryItem>> m_items;
    int m_next = 0;
    FolderScannerInfo m_info;
};
