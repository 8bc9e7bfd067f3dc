#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class ContentDecoder;
class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;

// True when the offered version is newer than the current one: the parts
// from `from` on are compared as decimal numbers, as many as the current
// version has; a part that is no number or is missing reads 0.
bool versionUpdatedCheck(const QStringList& current, const QStringList& offered, int from);

// Asks once at start whether a newer version of the client exists, offers it
// in the root scene's update dialog, downloads the installer into the user's
// downloads folder and opens it with the system. On Linux the installer is
// a Debian package; whatever comes in its place (a server's own page
// answered with "200 OK") is refused and not kept.
//
// The update information is a text file: the offered version, the release
// date ("yyyy-MM-dd hh:mm:ss"), the installer's address, then the release
// notes. Only https addresses are followed (plain http only to a loopback
// host, and a local file named by TAMARINDHALL_UPDATE_URL); a redirect never
// leads from https to http.
class ApplicationUpdater final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ApplicationUpdater)
    Q_PROPERTY(bool checking READ checking WRITE setChecking NOTIFY checkingChanged)
    Q_PROPERTY(bool downloading READ downloading WRITE setDownloading NOTIFY downloadingChanged)
    Q_PROPERTY(int progress READ progress WRITE setProgress NOTIFY progressChanged)
    // Where the last installer was saved; empty until one was.
    Q_PROPERTY(QString installerPath READ installerPath NOTIFY installerPathChanged)
    // Why the last installer download failed; empty when it did not.
    Q_PROPERTY(QString failure READ failure NOTIFY failureChanged)

public:
    explicit ApplicationUpdater(QObject* parent = nullptr);
    ~ApplicationUpdater() override;

    // Keeps the dialog and connects its yes(), no() and cancel().
    void initializeWithObject(QObject* dialog);

    bool checking() const { return m_checking; }
    void setChecking(bool checking);
    bool downloading() const { return m_downloading; }
    void setDownloading(bool downloading);
    int progress() const { return m_progress; }
    void setProgress(int progress);
    QString installerPath() const { return m_installerPath; }
    QString failure() const { return m_failure; }

    QString offeredVersion() const { return m_version; }

    // The update information is three short lines and release notes of a few
    // kilobytes. A larger reply or file is none: it is refused unread, and
    // neither logged nor laid out in the dialog, whose notes take hundreds of
    // bytes of memory for each character shown.
    static constexpr qint64 maxInformationSize = 256 * 1024;

    // The release notes as the dialog may show them: styled text with the
    // tags of plain formatting only (no images, styles, scripts), links only
    // to http and https addresses. Plain text keeps its line breaks.
    //
    // Laid out in bounded time and memory whatever their shape: the text
    // item indents each list item by six blanks for each list it is in and
    // keeps a format for each open tag, so lists nest no deeper than
    // maxNotesListDepth and formats (bold, links, headings...) no deeper than
    // maxNotesFormatDepth, deeper tags dropped and their text kept. What is
    // laid out (characters, line breaks, list indentation, tags) is counted
    // against maxNotesLayout; past it the notes end with an ellipsis.
    static QString sanitizedReleaseNotes(const QString& notes);
    static constexpr int maxNotesListDepth = 4;
    static constexpr int maxNotesFormatDepth = 8;
    static constexpr int maxNotesLayout = 32 * 1024;

public slots:
    void checkUpdates(bool notifyNoUpdates = false);
    void onYesClicked();
    void onNoClicked();
    void onCancelClicked();

signals:
    void checkingChanged();
    void downloadingChanged();
    void progressChanged();
    void installerPathChanged();
    void failureChanged();

private:
    void requestInformation(const QUrl& url, int redirects);
    void onInformationFinished(QNetworkReply* reply, const QUrl& url, int redirects);
    void handleInformation(const QString& text);
    // Takes what has come of the update information; refuses the reply and
    // returns false once it has come, or is announced, past the bound (on
    // the wire or unpacked), or cannot be decoded.
    bool readInformation(QNetworkReply* reply);
    // Ends the check on a reply that is no update information, saying why in
    // the log: the reply (none for a local file) is aborted, nothing is read
    // or shown.
    void refuseInformation(QNetworkReply* reply, const QString& why);
    void requestInstaller(const QUrl& url, int redirects);
    void onInstallerData(QNetworkReply* reply);
    // Writes all of the bytes to the installer file; false at the first
    // write that fails.
    bool writeInstaller(const QByteArray& bytes);
    // Why the installer file could not be written, as the dialog says it.
    QString installerWriteFailure() const;
    void onInstallerFinished(QNetworkReply* reply, const QUrl& url, int redirects);
    // Ends the download of a reply that is no installer (a server's page).
    void refuseInstaller(QNetworkReply* reply);
    // Ends the download as failed: the partial file goes, the dialog says why.
    void failDownload(const QString& why);
    // Aborts a running installer download and removes what it wrote.
    void stopDownload();
    void dropInstaller();
    void openInstaller(const QString& path);
    void setFailure(const QString& failure);
    // The redirect target of a finished reply to a request for `from` when it
    // may be followed; an invalid address otherwise.
    static QUrl allowedRedirect(const QUrl& from, QNetworkReply* reply, int redirects);
    QNetworkAccessManager* network();
    void callDialog(const char* function);

    QString m_version;
    QDateTime m_releaseDate;
    QUrl m_installerUrl;
    // The update information as it arrives, decoded; never more than one
    // decoder step past the bound.
    QByteArray m_information;
    // Its bytes as they came over the wire.
    qint64 m_informationReceived = 0;
    // Decodes it by its Content-Encoding; made at its first data.
    std::unique_ptr<ContentDecoder> m_informationDecoder;
    bool m_notifyNoUpdates = false;
    bool m_checking = false;
    bool m_downloading = false;
    int m_progress = 0;
    QString m_installerPath;
    QString m_failure;

    // The installer as it is written; committed in one step when complete.
    std::unique_ptr<QSaveFile> m_installer;
    // The unique name reserved for the installer in the downloads folder.
    QString m_installerTarget;
    QPointer<QNetworkReply> m_installerReply;
    // A download was started and not yet cancelled.
    bool m_downloadStarted = false;
    QPointer<QObject> m_dialog;
    qint64 m_received = 0; // body bytes of the installer's reply as they came over the wire
    QByteArray m_head;     // the installer's first decoded bytes, which tell whether it is one
    // Decodes the installer's reply by its Content-Encoding; made at its first data.
    std::unique_ptr<ContentDecoder> m_decoder;
    // Used only when the application has none to share.
    QNetworkAccessManager* m_ownNetwork = nullptr;
};
