#pragma once

#include <QObject>
#include <QString>

class LibraryFile;

// Fetches one library file into its place in the library folder; a child of
// its file. This version only keeps the partial file's place and removes it
// on cancel; the transfer itself is completed with the download engine.
class Downloader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Downloader)

public:
    explicit Downloader(LibraryFile* file);
    ~Downloader() override;

    void start();
    void pause();
    void cancel();

signals:
    // The received fraction, 0 to 1.
    void downloadedProgress(double percent);

private:
    LibraryFile* m_file;
    QString m_localPath;
};
