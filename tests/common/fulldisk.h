#pragma once

// A real full file system for tests of what a write does when the disk is
// full: a small tmpfs, mounted in a mount namespace of the test process's own
// (so nobody else sees it and it goes with the process), filled to its last
// byte. Unprivileged users get the namespace through a user namespace of
// their own, where that is allowed.
//
//     int main(int argc, char** argv)
//     {
//         FullDisk::enterOwnMountNamespace(); // first, while the process has one thread
//         ...
//     }
//     FullDisk disk(folder);                   // mounted over the (empty) folder
//     if (!disk.isMounted()) QSKIP(...);       // or fall back to a write that fails
//     ... write the files the test needs ...
//     QVERIFY(disk.fill());                     // not one byte left
//
// Where neither is possible (a container without the right), isMounted() is
// false and the test says so.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

class FullDisk final
{
public:
    static bool enterOwnMountNamespace()
    {
        if (ownNamespace())
            return true;
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWNS) != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return false;
            // Ourselves as the namespace's root, so that mounting is allowed.
            writeProcFile("/proc/self/setgroups", "deny");
            if (!writeProcFile("/proc/self/uid_map", QByteArray("0 ") + QByteArray::number(uid) + " 1")
                || !writeProcFile("/proc/self/gid_map", QByteArray("0 ") + QByteArray::number(gid) + " 1"))
                return false;
        }
        // Mounts made from here on stay in this namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return false;
        ownNamespace() = true;
        return true;
    }

    // enterOwnMountNamespace() succeeded: mounts made now stay in it.
    static bool hasOwnMountNamespace() { return ownNamespace(); }

    explicit FullDisk(const QString& folder, int kilobytes = 256) : m_folder(folder)
    {
        if (!ownNamespace() || !QDir().mkpath(folder))
            return;
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
    }

    ~FullDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }

    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool isMounted() const { return m_mounted; }
    QString folder() const { return m_folder; }

    // Takes every byte that is left; true once a write has failed for want
    // of space.
    bool fill()
    {
        const QByteArray path = QFile::encodeName(m_folder + QStringLiteral("/.filler"));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, '\0');
        ssize_t written = 0;
        do
            written = ::write(fd, block.constData(), size_t(block.size()));
        while (written > 0);
        const bool full = written < 0 && errno == ENOSPC;
        ::close(fd);
        return full;
    }

private:
    static bool& ownNamespace()
    {
        static bool entered = false;
        return entered;
    }

    static bool writeProcFile(const char* path, const QByteArray& content)
    {
        const int fd = ::open(path, O_WRONLY);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
        ::close(fd);
        return written;
    }

    QString m_folder;
    bool m_mounted = false;
};
