#include "downloader.h"

#include "libraryfile.h"

#include <QFile>

Downloader::Downloader(LibraryFile* file)
    : QObject(file)
    , m_file(file)
    , m_localPath(file->fullLocalFileName())
{
    connect(this, &Downloader::downloadedProgress, file, &LibraryFile::onDownloadedProgress);
}

Downloader::~Downloader() = default;

void Downloader::start()
{
}

void Downloader::pause()
{
}

void Downloader::cancel()
{
    if (QFile::exists(m_localPath))
        QFile::remove(m_localPath);
}
