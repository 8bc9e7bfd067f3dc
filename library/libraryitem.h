#pragma once

#include "libraryfile.h"
#include "libraryitembadge.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

class CacheDocument;
class CacheDocumentWriter;
class ItemFilesModel;
class OnlineLibrary;

// Turns "&amp;", then "&#039;" and "&#39;" back into "&" and "'", one pass
// per entity in this order; the store encodes these in names.
QString decodeHtmlEntities(const QString& text);

// A product's folder as the folder claims hold it: the MD5 digest of its
// case-folded "publisher folder/title folder" text, two words in place of a
// text of some hundred characters for each of many thousand products.
struct FolderKey
{
    quint64 high = 0;
    quint64 low = 0;

    // The key of a folder's text, case-folded here.
    static FolderKey of(const QString& folder);
    bool operator==(const FolderKey& other) const { return high == other.high && low == other.low; }
    bool operator!=(const FolderKey& other) const { return !(*this == other); }
};

inline uint qHash(const FolderKey& key, uint seed = 0)
{
    return ::qHash(key.low ^ key.high, seed);
}

// One purchased product: its names, covers, rule system, ids, dates, New
// badge and selection mark, and the list of its files, which it owns.
class LibraryItem final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryItem)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString publisher READ publisher WRITE setPublisher)
    Q_PROPERTY(QString thumbURL READ thumbURL WRITE setThumbURL)
    Q_PROPERTY(QString coverURL READ coverURL WRITE setCoverURL)
    Q_PROPERTY(QString ruleSystem READ ruleSystem WRITE setRuleSystem)
    Q_PROPERTY(QString productId READ productId WRITE setProductId)
    Q_PROPERTY(int archived READ archived WRITE setArchived STORED false)
    Q_PROPERTY(LibraryItemBadge::Badge titleBadge READ titleBadge WRITE setTitleBadge STORED false)
    Q_PROPERTY(QDateTime newBadgeTime READ newBadgeTime WRITE setNewBadgeTime STORED false)
    Q_PROPERTY(QString datePurchased READ datePurchased WRITE setDatePurchased)
    Q_PROPERTY(QString downloadedDate READ downloadedDate WRITE setDownloadedDate NOTIFY downloadedDateUpdated)
    Q_PROPERTY(bool selectedForSync READ selectedForSync WRITE setSelectedForSync NOTIFY selectedForSyncChanged
                   STORED false)

public:
    explicit LibraryItem(QObject* parent = nullptr);
    ~LibraryItem() override;

    static void declareQML();

    // The names as the store's entities leave them once the three of
    // decodeHtmlEntities are decoded: the cache keeps them and the folder
    // names are made from them.
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString publisher() const { return m_publisher; }
    void setPublisher(const QString& publisher);
    QString thumbURL() const { return QString::fromUtf8(m_thumbURL); }
    // Cover addresses are kept only when they are http or https (or empty).
    void setThumbURL(const QString& url);
    QString coverURL() const { return QString::fromUtf8(m_coverURL); }
    void setCoverURL(const QString& url);
    QString ruleSystem() const { return m_ruleSystem; }
    void setRuleSystem(const QString& ruleSystem);
    // The names as the user reads them: every HTML entity decoded.
    QString shownTitle() const { return m_shownTitle; }
    QString shownPublisher() const { return m_shownPublisher; }
    QString shownRuleSystem() const { return m_shownRuleSystem; }
    QString productId() const { return m_productId; }
    void setProductId(const QString& productId);
    int archived() const { return m_archived; }
    void setArchived(int archived);
    LibraryItemBadge::Badge titleBadge() const { return m_titleBadge; }
    void setTitleBadge(LibraryItemBadge::Badge badge);
    QDateTime newBadgeTime() const { return m_newBadgeTime; }
    void setNewBadgeTime(const QDateTime& time);
    QString datePurchased() const { return m_datePurchased; }
    void setDatePurchased(const QString& date);
    QString downloadedDate() const { return m_downloadedDate; }
    void setDownloadedDate(const QString& date);
    bool selectedForSync() const { return m_selectedForSync; }
    void setSelectedForSync(bool selected);

    ItemFilesModel* filesModel() const { return m_files; }

    // The library that lists the product and follows its changes (none: no
    // library hears of them). The product tells it directly, before its own
    // signals: a connection per signal and product cost more memory than the
    // product's own data in a large library.
    void setListingLibrary(OnlineLibrary* library);
    OnlineLibrary* listingLibrary() const;
    // The files' update flag changed (the files model tells its product).
    void onFilesUpdateAvailableChanged();

    // The name of the title's folder inside the publisher's: the title under
    // the name rule, unless the product was given a folder of its own
    // because another product's files already take that name.
    QString titleFolderName() const;
    // The title under the name rule, or the product id for a title of white
    // space alone: the folder the product's names lead to, before another
    // product's may take it.
    QString plainTitleFolderName() const;
    // "publisher folder/title folder", case-folded: two products with the
    // same key would share their files' folder (also on a file system that
    // ignores letter case).
    FolderKey folderKey() const;
    // From now on the product's files go into the title folder of this name.
    // Local copies already in the former folder stay there and are found
    // there, unless a file of owner (the product that keeps the former
    // folder) has the same path.
    void takeOwnTitleFolder(const QString& name, LibraryItem* owner);

    QJsonValue serialize() const;
    // What the cache keeps of the product and its files, copied on its own
    // thread, so that its object can be written on any other.
    struct CacheSnapshot
    {
        QByteArray coverURL; // UTF-8, as the product keeps it
        QString datePurchased;
        QString downloadedDate;
        QDateTime newBadgeTime;
        QString productId;
        QString publisher;
        QString ruleSystem;
        QByteArray thumbURL; // UTF-8
        QString title;
        QString titleFolder; // written when not empty
        QVector<LibraryFile::CacheSnapshot> files;
    };
    CacheSnapshot cacheSnapshot() const;
    // The object serialize() gives, written into a cache document.
    static void writeCacheObject(const CacheSnapshot& product, CacheDocumentWriter& writer);
    void writeCacheObject(CacheDocumentWriter& writer) const;
    void deserialize(const QJsonValue& value);
    // The same, from a product object of a cache document.
    void readCacheObject(const CacheDocument& document, int object);
    // The same in steps, for products read on workers: the product and its
    // files' records are read on any thread (the product's own); the caller
    // then claims its folder; the partial files of interrupted downloads are
    // looked for (any thread); the files' states and what follows from them
    // are taken last, on the thread of the download manager.
    void readCacheContent(const CacheDocument& document, int object);
    void checkPartialFiles();
    void settleCacheContent();

    void updateTitleBadge();

    void fetchFilesInformation();
    void onTitleInfoReceived(bool success, const QJsonValue& product);
    void onFiltersInfoReceived(bool success, const QJsonValue& product);

    void updateDownloadedDate();
    void resetDownloadedDate();
    QString downloadedDateFormated() const;
    QString lastModifiedFormated() const;

    Q_INVOKABLE void downloadAllFiles() const;
    Q_INVOKABLE void updateAllFiles() const;
    Q_INVOKABLE void openOneFile() const;

signals:
    void filesInfoUpdated(LibraryItem* item);
    void rulesInfoUpdated(LibraryItem* item);
    void itemBadgeUpdated(LibraryItem* item);
    void downloadedDateUpdated(LibraryItem* item);
    void selectedForSyncChanged();

private:
    // The product's own members; the files' array (-1: none).
    int readCacheMembers(const CacheDocument& document, int object);
    // What follows from the files' states once they are taken.
    void settleProduct();
    // One of the product's files has its local copy at path, or would
    // download to inLibrary (the path inside the library folder).
    bool holdsPath(const QString& path, const QString& inLibrary) const;
    void keepCopiesIn(const QString& formerTitleFolder, const LibraryItem* owner);
    // Emits signal, the listing library told first.
    template<typename Change, typename Signal>
    void announce(Change change, Signal signal);

    QPointer<OnlineLibrary> m_library;

    ItemFilesModel* m_files;
    QString m_title;
    QString m_publisher;
    // The addresses as UTF-8, half the size of their text for the ASCII
    // they mostly are; they are read only for the rows shown.
    QByteArray m_thumbURL;
    QByteArray m_coverURL;
    QString m_ruleSystem;
    QString m_shownTitle;
    QString m_shownPublisher;
    QString m_shownRuleSystem;
    QString m_titleFolder; // empty: the title under the name rule
    // Set while the cache is read and the folder changed before the files
    // were read: their copies are looked for there once they are.
    QString m_formerTitleFolder;
    QPointer<LibraryItem> m_formerOwner;
    QString m_productId;
    int m_archived = 0;
    LibraryItemBadge::Badge m_titleBadge = LibraryItemBadge::None;
    QDateTime m_newBadgeTime;
    QString m_datePurchased;
    QString m_downloadedDate;
    bool m_selectedForSync = false;
};
