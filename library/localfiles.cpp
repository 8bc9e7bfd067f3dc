#include "localfiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

bool LocalFiles::renameWithoutReplacing(const QString& from, const QString& to)
{
    // QFile::rename checks for the target before it moves and falls back to
    // copying over it when the move fails: neither may touch an existing file.
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
#endif
    // A file system without that flag: a hard link cannot take an existing
    // name either, and the old name goes only once the new one holds the file.
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    if (::unlink(source.constData()) != 0) {
        ::unlink(target.constData());
        return false;
    }
    return true;
}

bool LocalFiles::isFileInside(const QString& path, const QStringList& folders)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile())
        return false;
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        QString root = QFileInfo(folder).canonicalFilePath();
        if (root.isEmpty())
            continue;
        if (!root.endsWith(QLatin1Char('/')))
            root += QLatin1Char('/');
        if (canonical.startsWith(root))
            return true;
    }
    return false;
}

QString LocalFiles::numberedOldName(const QString& fileName, int number)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    return base + QStringLiteral(".old-") + QString::asprintf("%03d", number) + extension;
}

bool LocalFiles::removeExecutePermissions(const QString& path)
{
    const QFileDevice::Permissions execute =
        QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    if (!(permissions & execute))
        return true;
    return QFile::setPermissions(path, permissions & ~execute);
}
