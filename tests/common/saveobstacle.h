#pragma once

// What keeps a cache file from being written, for tests of a save that
// fails: the file made read-only, or its folder a tmpfs filled to its last
// byte. The process must have a mount namespace of its own for either (see
// FullDisk::enterOwnMountNamespace()).
//
//     SaveObstacle obstacle(SaveObstacle::FullTmpfs, folder); // before the folder is used
//     if (!obstacle.isAvailable()) QSKIP(...);
//     obstacle.setFile(path);                                   // once the file's path is known
//     if (!obstacle.put()) QSKIP(...);
//     ... saves fail ...
//     obstacle.remove();                                        // saves work again
//
// Whatever is still in the way goes with the object.

#include "fulldisk.h"
#include "readonlyfile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <memory>

class SaveObstacle final
{
public:
    enum Kind
    {
        ReadOnly,
        FullTmpfs,
    };

    // A full tmpfs is mounted over the folder at once, before anything is
    // written into it.
    SaveObstacle(Kind kind, const QString& folder) : m_folder(folder)
    {
        if (kind == FullTmpfs)
            m_disk = std::make_unique<FullDisk>(folder);
        QDir().mkpath(folder);
    }

    ~SaveObstacle() { remove(); }

    SaveObstacle(const SaveObstacle&) = delete;
    SaveObstacle& operator=(const SaveObstacle&) = delete;

    // False where no tmpfs can be mounted.
    bool isAvailable() const { return !m_disk || m_disk->isMounted(); }

    // The file the saves write, in the folder.
    void setFile(const QString& path) { m_file = path; }

    // Puts the obstacle in the way; false when it cannot be.
    bool put()
    {
        if (m_disk)
            return m_disk->fill();
        m_readOnly = std::make_unique<ReadOnlyFile>(m_file);
        return m_readOnly->isReadOnly();
    }

    void remove()
    {
        m_readOnly.reset();
        if (m_disk)
            QFile::remove(m_folder + QStringLiteral("/.filler"));
    }

    QByteArray fileContent() const
    {
        QFile file(m_file);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The files in the folder but the one that fills it: a failed save
    // leaves no temporary file of its own beside the cache.
    QStringList filesBeside() const
    {
        QStringList files = QDir(m_folder).entryList(QDir::Files | QDir::Hidden);
        files.removeAll(QStringLiteral(".filler"));
        return files;
    }

private:
    QString m_folder;
    QString m_file;
    std::unique_ptr<FullDisk> m_disk;
    std::unique_ptr<ReadOnlyFile> m_readOnly;
};
