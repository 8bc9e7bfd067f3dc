#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonValue>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

class LibraryFile;
class NetworkReplyWrapper;
class StreamHasher;

// Fetches one library file into its place in the library folder: asks the
// store for a download link, polls until the link is ready, transfers the
// file with resume into its place, verifies it against the store's MD5
// checksums and asks the download manager for Downloaded or DownloadError.
// It never sets its file's state itself.
//
// A child of its file: the file creates it at its first entry into
// Downloading, calls start() at every entry, pause() and cancel() when it
// leaves, and releases it once Downloaded. What the downloader learned (the
// link and its age, the server's modification time, the expected size)
// therefore survives pauses, failures and retries. GUI thread only.
class Downloader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Downloader)

public:
    explicit Downloader(LibraryFile* file);
    ~Downloader() override;

    // Begins or continues the download.
    void start();
    // Stops the transfer or the link request; the partial file is kept.
    void pause();
    // Stops like pause(), removes the partial file and takes a new id.
    void cancel();

    QString id() const { return m_id; }

    // A link is reused for resuming for this many seconds.
    static constexpr qint64 linkLifetime = 7199;
    static constexpr int defaultPollInterval = 1000;
    static constexpr int defaultPollLimit = 100;
    // For tests, which cannot wait for a hundred seconds of polls or two
    // hours of link age; the product keeps the defaults.
    static void setPollInterval(int milliseconds);
    static void setPollLimit(int polls);
    // The clock that dates download addresses and judges their age; null:
    // the system clock.
    static void setClock(std::function<QDateTime()> clock);

    // The address without its query and fragment: signed links carry their
    // tokens there, and they must not reach the log.
    static QString loggableUrl(const QUrl& url);

signals:
    // The received fraction of the whole file, 0 to 1.
    void downloadedProgress(double percent);

private slots:
    void download(QNetworkRequest request);
    void setError(QNetworkReply::NetworkError code);
    void onDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void onDownloadReadyRead();
    void proceedDownloadFinished();
    void onRequestDownloadLinkFinished(bool success, QJsonValue message);
    void onRequestLinkProgressFinished(bool success, QJsonValue message);

private:
    static QDateTime now();

    void requestLink();
    void sendPoll();
    void evaluateProgress(const QJsonObject& reply);
    void onLinkReady();
    void resume();
    void startTransfer(qint64 from);
    bool takeDownloadUrl(const QJsonObject& reply);
    // The transfer's status, judged once before its first byte is written.
    bool acceptReply();
    bool prepareLocalFile();
    bool allocate(qint64 size);
    void reportFileError(const QString& message, const QString& systemError);
    bool writeAvailable();
    // False, and the download failed, when the file's place has gone from
    // under it (its folder removed); checked at most every placeCheckInterval
    // unless forced.
    bool placeStillThere(bool force = false);
    void reportProgress(qint64 position);
    QString transferErrorText(const QNetworkReply* reply) const;
    // The transfer's file is complete at this size: it is closed, hashed and judged.
    void finishLocalFile(qint64 size);
    void finishVerified();
    // Stops whatever runs (poll timer, link request, transfer) without a
    // word to anybody; the written size stays that of the bytes on disk.
    void stopActivity();
    void dropTransfer();
    void dropLinkRequest();
    // The written data cannot be trusted (or cannot be resumed): the next
    // attempt starts from byte 0.
    void discardWrittenData(bool removeFile);
    void fail();
    void fail(const QString& message);
    QString computeLocalHash();
    QJsonValue loggableReply(const QJsonValue& message) const;

    LibraryFile* m_file;
    QString m_id;
    QPointer<NetworkReplyWrapper> m_linkRequest;
    QPointer<QNetworkReply> m_transfer;
    QUrl m_downloadUrl;
    int m_pollCount = 0;
    qint64 m_expectedSize = 0;
    QString m_fileTaskId;
    QFile m_localFile;
    QDateTime m_serverLastModified;
    QDateTime m_linkTime; // when the download address arrived
    QTimer m_pollTimer;

    // The running transfer: where it was asked to begin, and whether its
    // status has been accepted and its file prepared.
    qint64 m_requestedFrom = 0;
    bool m_replyAccepted = false;
    // The MD5 of the bytes written from byte 0 on, kept while they are
    // written in order, so that a finished file needs no second reading;
    // null when the transfer did not start at byte 0.
    std::unique_ptr<StreamHasher> m_hasher;
    int m_lastPerMille = -1;
    // The transfer runs on a link of an earlier start, not on one asked for
    // in this one: a store that has restarted since may refuse it.
    bool m_linkReused = false;
    QElapsedTimer m_placeChecked;
    static constexpr qint64 placeCheckInterval = 250; // milliseconds
};
