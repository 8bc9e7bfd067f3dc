#pragma once

#include <QCryptographicHash>
#include <QFile>
#include <QString>

// The MD5 checksum of a file's content in lower-case hex, as the store lists
// it; empty when the file cannot be read.
inline QString md5OfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}
