#pragma once

// A file that the test process can no longer write, the superuser included,
// for tests of what a write does then. Its write permissions are taken away;
// as they do not bind the superuser, for one the file is also bound
// read-only over itself, in a mount namespace of the process's own (so
// nobody else sees it and it goes with the process). Both are undone when
// it goes.
//
//     int main(int argc, char** argv)
//     {
//         ReadOnlyFile::prepareProcess(); // first, while the process has one thread
//         ...
//     }
//     ReadOnlyFile readOnly(path);
//     if (!readOnly.isReadOnly()) QSKIP(...);
//
// A process that has called FullDisk::enterOwnMountNamespace() needs no more.

#include "fulldisk.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class ReadOnlyFile final
{
public:
    // Only the superuser needs the namespace; an ordinary user keeps the
    // one it shares with the rest of the system.
    static void prepareProcess()
    {
        if (::geteuid() == 0)
            FullDisk::enterOwnMountNamespace();
    }

    explicit ReadOnlyFile(const QString& path)
        : m_path(QFile::encodeName(path)), m_permissions(QFile::permissions(path))
    {
        QFile::setPermissions(path, m_permissions & ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup
                                                      | QFile::WriteOther));
        if (::geteuid() != 0 || !FullDisk::hasOwnMountNamespace())
            return;
        m_mounted = ::mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) == 0;
        if (m_mounted)
            ::mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
    }

    ~ReadOnlyFile()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
        QFile::setPermissions(QFile::decodeName(m_path), m_permissions);
    }

    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // The process can no longer write the file.
    bool isReadOnly() const { return ::faccessat(AT_FDCWD, m_path.constData(), W_OK, AT_EACCESS) != 0; }

private:
    QByteArray m_path;
    QFile::Permissions m_permissions;
    bool m_mounted = false;
};
