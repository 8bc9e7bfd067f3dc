#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class TestStore;
class WarningCapture;

// The books the reader scene tests open, written once per test file with the
// project's PDF writer, and a store simulator that counts what reaches it.
//
// book: 12 pages of 612 x 792 points, page i (0-based) showing "Page i+1"; the
// word "needle" twice on page 3 and once on page 7; a web link on page 0;
// the outline Chapter 1 (page 0) with 1.1 (page 2) and 1.2 (page 5), then
// Chapter 2 (page 9).
// sameNameBook: another book of the same file name in another folder.
// otherBook: 12 pages, no outline. damaged: a text file. locked: book behind
// the user password "secret". remoteImageTitle: an outline title holding an
// image tag whose address is the simulator's. needleOnEveryPage: 12 pages,
// each with "needle" in its first line. longContents: 12 pages and the
// outline "Entry 1" to "Entry 40", entry n leading to page (n - 1) % 12.
class ReaderFixture final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString book MEMBER m_book CONSTANT)
    Q_PROPERTY(QString sameNameBook MEMBER m_sameNameBook CONSTANT)
    Q_PROPERTY(QString otherBook MEMBER m_otherBook CONSTANT)
    Q_PROPERTY(QString damaged MEMBER m_damaged CONSTANT)
    Q_PROPERTY(QString locked MEMBER m_locked CONSTANT)
    Q_PROPERTY(QString remoteImageTitle MEMBER m_remoteImageTitle CONSTANT)
    Q_PROPERTY(QString remoteImageAddress MEMBER m_remoteImageAddress CONSTANT)
    Q_PROPERTY(QString needleOnEveryPage MEMBER m_needleOnEveryPage CONSTANT)
    Q_PROPERTY(QString longContents MEMBER m_longContents CONSTANT)
    Q_PROPERTY(bool ready MEMBER m_ready CONSTANT)

public:
    explicit ReaderFixture(QObject* parent = nullptr);
    ~ReaderFixture() override;

    // Requests the simulator has seen.
    Q_INVOKABLE int storeRequests() const;
    // The warnings and "ERROR" lines logged since the last call, from any
    // thread and whatever logged them (the QML warning check sees only QML's);
    // the first call starts the keeping.
    Q_INVOKABLE QStringList complaints() const;

private:
    std::unique_ptr<TestStore> m_store;
    mutable std::unique_ptr<WarningCapture> m_complaints;
    QString m_book;
    QString m_sameNameBook;
    QString m_otherBook;
    QString m_damaged;
    QString m_locked;
    QString m_remoteImageTitle;
    QString m_remoteImageAddress;
    QString m_needleOnEveryPage;
    QString m_longContents;
    bool m_ready = false;
};
