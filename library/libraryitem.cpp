/*
 * Holds one library product: its text and address properties, its files model, its title badge and
 * the folder its files go into. Cache documents are read key by key through readCacheMembers, then
 * the folder is claimed through the parent OnlineLibrary, then the files are read, and
 * settleProduct finishes with pending folder copies, the badge and the downloaded date. Writing
 * goes through a value snapshot in sorted key order, so that stored newBadgeTime is met before a
 * legacy titleBadge on the next read. Changes are reported through announce: first to the listing
 * library, then as the item's own signal.
 */
#include "libraryitem.h"

#include "applicationcontext.h"
#include "cachedocument.h"
#include "cachedocumentwriter.h"
#include "htmlentities.h"
#include "itemfilesmodel.h"
#include "jsonvalues.h"
#include "l10n.h"
#include "libraryfile.h"
#include "networkreplywrapper.h"
#include "onlinelibrary.h"
#include "remoteapi.h"
#include "serializer.h"
#include "webaddress.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QUrl>
#include <QtQml>

namespace {
// The same format writes and parses m_downloadedDate, so a stored string reads back; a string in
// any other form gives an invalid date, which formattedDate turns into an empty string.
const QString downloadedDateFormat = QStringLiteral("yyyy-MM-ddThh:mm:ss");
// The badge window is inclusive: a newBadgeTime 10 seconds ago gives 10 <= 86399 and so New, and
// 86400 seconds ago gives None.
constexpr qint64 newBadgeSeconds = 86399;

// Covers are fetched by the image loader: only web addresses are kept.
QString webAddressOrEmpty(const QString& text)
{
    // An empty text is returned without a log line; only a non-empty address that is not a web
    // address is logged and dropped.
    if (text.isEmpty())
        return text;
    if (WebAddress::isWebAddress(text))
        return text;
    qDebug() << "Cover address refused:" << text;
    return QString();
}

// An address as the product keeps it: UTF-8 without the room the
// conversion leaves for three bytes a character.
QByteArray keptAddress(const QString& text)
{
    QByteArray utf8 = webAddressOrEmpty(text).toUtf8();
    utf8.squeeze();
    return utf8;
}

// "files" has no entry here: readCacheMembers picks that array out by name itself.
enum class ProductKey {
    Archived,
    CoverURL,
    DatePurchased,
    DownloadedDate,
    NewBadgeTime,
    ProductId,
    Publisher,
    RuleSystem,
    ThumbURL,
    Title,
    TitleBadge,
    TitleFolder,
};

// Cache objects are read key by key; a key that names no property is ignored.
const QHash<QString, ProductKey>& productKeys()
{
    // Built on first use and shared by every read after that.
    static const QHash<QString, ProductKey> keys{
        {QStringLiteral("archived"), ProductKey::Archived},
        {QStringLiteral("coverURL"), ProductKey::CoverURL},
        {QStringLiteral("datePurchased"), ProductKey::DatePurchased},
        {QStringLiteral("downloadedDate"), ProductKey::DownloadedDate},
        {QStringLiteral("newBadgeTime"), ProductKey::NewBadgeTime},
        {QStringLiteral("productId"), ProductKey::ProductId},
        {QStringLiteral("publisher"), ProductKey::Publisher},
        {QStringLiteral("ruleSystem"), ProductKey::RuleSystem},
        {QStringLiteral("thumbURL"), ProductKey::ThumbURL},
        {QStringLiteral("title"), ProductKey::Title},
        {QStringLiteral("titleBadge"), ProductKey::TitleBadge},
        {QStringLiteral("titleFolder"), ProductKey::TitleFolder},
    };
    return keys;
}

// An invalid date, for instance one parsed from an empty string, gives an empty string rather than
// a locale text.
QString formattedDate(const QDateTime& date)
{
    if (!date.isValid())
        return QString();
    return QLocale().toString(date, L10n().dateFormat());
}
} // namespace

// Only these three entities are replaced, and "&amp;" goes first: "&amp;#039;" becomes "&#039;"
// and then "'", so a doubly encoded apostrophe also comes out plain.
QString decodeHtmlEntities(const QString& text)
{
    QString decoded = text;
    decoded.replace(QLatin1String("&amp;"), QLatin1String("&"));
    decoded.replace(QLatin1String("&#039;"), QLatin1String("'"));
    decoded.replace(QLatin1String("&#39;"), QLatin1String("'"));
    return decoded;
}

// The files model is a QObject child of the item and is deleted with it.
LibraryItem::LibraryItem(QObject* parent)
    : QObject(parent)
    , m_files(new ItemFilesModel(this))
{
}

LibraryItem::~LibraryItem() = default;

void LibraryItem::declareQML()
{
    qmlRegisterUncreatableType<LibraryItemBadge>("LibraryModelData", 1, 0, "LibraryItemBadge",
                                                 QStringLiteral("Error class uncreatable"));
}

void LibraryItem::setTitle(const QString& title)
{
    // The raw title is what is stored and used for folder names; only the decoded copy is for
    // display.
    m_title = title;
    m_shownTitle = decodeAllHtmlEntities(title);
}

void LibraryItem::setPublisher(const QString& publisher)
{
    m_publisher = publisher;
    m_shownPublisher = decodeAllHtmlEntities(publisher);
}

void LibraryItem::setThumbURL(const QString& url)
{
    m_thumbURL = keptAddress(url);
}

void LibraryItem::setCoverURL(const QString& url)
{
    m_coverURL = keptAddress(url);
}

void LibraryItem::setRuleSystem(const QString& ruleSystem)
{
    m_ruleSystem = ruleSystem;
    m_shownRuleSystem = decodeAllHtmlEntities(ruleSystem);
}

void LibraryItem::setProductId(const QString& productId)
{
    m_productId = productId;
}

void LibraryItem::setArchived(int archived)
{
    m_archived = archived;
}

void LibraryItem::setTitleBadge(LibraryItemBadge::Badge badge)
{
    // An unchanged badge is neither announced nor allowed to set a badge time.
    if (badge == m_titleBadge)
        return;
    // A time already set, such as a stored newBadgeTime read before titleBadge, is kept, so the
    // New window is not restarted.
    if (badge == LibraryItemBadge::New && m_newBadgeTime.isNull())
        m_newBadgeTime = QDateTime::currentDateTime();
    m_titleBadge = badge;
    announce(OnlineLibrary::ItemChange::Badge, &LibraryItem::itemBadgeUpdated);
}

void LibraryItem::setNewBadgeTime(const QDateTime& time)
{
    m_newBadgeTime = time;
}

void LibraryItem::setDatePurchased(const QString& date)
{
    m_datePurchased = date;
}

void LibraryItem::setDownloadedDate(const QString& date)
{
    m_downloadedDate = date;
}

void LibraryItem::setSelectedForSync(bool selected)
{
    if (selected == m_selectedForSync)
        return;
    m_selectedForSync = selected;
    // The library hears of the change before the property signal goes out.
    if (m_library)
        m_library->onItemChanged(this, OnlineLibrary::ItemChange::SelectedForSync);
    emit selectedForSyncChanged();
}

void LibraryItem::setListingLibrary(OnlineLibrary* library)
{
    m_library = library;
}

OnlineLibrary* LibraryItem::listingLibrary() const
{
    return m_library;
}

// Only passed on to the listing library; no signal of the item's own goes out.
void LibraryItem::onFilesUpdateAvailableChanged()
{
    if (m_library)
        m_library->onItemChanged(this, OnlineLibrary::ItemChange::UpdateAvailable);
}

template<typename Change, typename Signal>
void LibraryItem::announce(Change change, Signal signal)
{
    // Without a listing library only the member signal is emitted, carrying this item as its
    // argument.
    if (m_library)
        m_library->onItemChanged(this, change);
    emit(this->*signal)(this);
}

QJsonValue LibraryItem::serialize() const
{
    // The keys added below are written by hand; newBadgeTime and titleFolder only when they hold
    // something.
    QJsonObject product = Serializer::qobjectToJson(this);
    product.insert(QStringLiteral("files"), m_files->serialize());
    if (m_newBadgeTime.isValid())
        product.insert(QStringLiteral("newBadgeTime"), m_newBadgeTime.toString(Qt::ISODateWithMs));
    if (!m_titleFolder.isEmpty())
        product.insert(QStringLiteral("titleFolder"), m_titleFolder);
    return product;
}

LibraryItem::CacheSnapshot LibraryItem::cacheSnapshot() const
{
    // Every value the static writer needs is copied here, so the cache can be written from the
    // snapshot with no access to the item.
    CacheSnapshot product;
    product.coverURL = m_coverURL;
    product.datePurchased = m_datePurchased;
    product.downloadedDate = m_downloadedDate;
    product.newBadgeTime = m_newBadgeTime;
    product.productId = m_productId;
    product.publisher = m_publisher;
    product.ruleSystem = m_ruleSystem;
    product.thumbURL = m_thumbURL;
    product.title = m_title;
    product.titleFolder = m_titleFolder;
    product.files = m_files->cacheSnapshots();
    return product;
}

void LibraryItem::writeCacheObject(CacheDocumentWriter& writer) const
{
    writeCacheObject(cacheSnapshot(), writer);
}

void LibraryItem::writeCacheObject(const CacheSnapshot& product, CacheDocumentWriter& writer)
{
    // The stored properties in key order, "files" and "newBadgeTime" where
    // they sort.
    static const QString coverURL = QStringLiteral("coverURL"), datePurchased = QStringLiteral("datePurchased"),
                         downloadedDate = QStringLiteral("downloadedDate"), files = QStringLiteral("files"),
                         newBadgeTime = QStringLiteral("newBadgeTime"), productId = QStringLiteral("productId"),
                         publisher = QStringLiteral("publisher"), ruleSystem = QStringLiteral("ruleSystem"),
                         thumbURL = QStringLiteral("thumbURL"), title = QStringLiteral("title"),
                         titleFolder = QStringLiteral("titleFolder");
    // Every value goes through this helper as text, so the two addresses are turned back from
    // UTF-8 first.
    const auto member = [&writer](const QString& key, const QString& value) {
        writer.name(key);
        writer.value(QVariant(value), false);
    };
    writer.beginObject();
    member(coverURL, QString::fromUtf8(product.coverURL));
    member(datePurchased, product.datePurchased);
    member(downloadedDate, product.downloadedDate);
    writer.name(files);
    writer.beginArray();
    for (const LibraryFile::CacheSnapshot& file : product.files)
        LibraryFile::writeCacheRecord(file, writer);
    writer.endArray();
    // An invalid time writes no key at all, so a read leaves newBadgeTime as it was.
    if (product.newBadgeTime.isValid()) {
        writer.name(newBadgeTime);
        writer.value(QJsonValue(product.newBadgeTime.toString(Qt::ISODateWithMs)));
    }
    member(productId, product.productId);
    member(publisher, product.publisher);
    member(ruleSystem, product.ruleSystem);
    member(thumbURL, QString::fromUtf8(product.thumbURL));
    member(title, product.title);
    // Left out when empty; titleFolderName then falls back to the folder made from the title.
    if (!product.titleFolder.isEmpty())
        member(titleFolder, product.titleFolder);
    writer.endObject();
}

void LibraryItem::deserialize(const QJsonValue& value)
{
    // A non-object value is read as an empty object; object 0 is the document's root.
    const CacheDocument document = CacheDocument::fromJson(value.isObject() ? value : QJsonObject());
    readCacheObject(document, 0);
}

void LibraryItem::readCacheObject(const CacheDocument& document, int object)
{
    const int files = readCacheMembers(document, object);
    // The folder is settled before the files are read: a file that goes
    // back into the download queue may start at once.
    m_formerTitleFolder.clear();
    // Only an item whose parent is an OnlineLibrary claims a folder here.
    if (auto* library = qobject_cast<OnlineLibrary*>(parent()))
        library->claimFolder(this);
    m_files->readCacheRecords(document, files);
    settleProduct();
}

// No folder claim and no settling happen here; settleCacheContent has to follow once the content
// is read.
void LibraryItem::readCacheContent(const CacheDocument& document, int object)
{
    const int files = readCacheMembers(document, object);
    m_formerTitleFolder.clear();
    m_files->readCacheContent(document, files);
}

void LibraryItem::checkPartialFiles()
{
    m_files->checkPartialFiles();
}

int LibraryItem::readCacheMembers(const CacheDocument& document, int object)
{
    const auto& keys = productKeys();
    // Stays -1 when the object has no "files" array; the files model is then given -1.
    int files = -1;
    // Keys come in sorted order: a stored "newBadgeTime" is set before a
    // legacy "titleBadge" is applied.
    for (int i = 0; i < document.count(object); ++i) {
        const CacheDocument::Value& v = document.at(object, i);
        const auto key = keys.constFind(document.key(v));
        if (key == keys.constEnd()) {
            if (v.isArray() && document.key(v) == QLatin1String("files"))
                files = v.container;
            continue;
        }
        switch (key.value()) {
        case ProductKey::Archived:
            // The 64-bit number is cut down to int.
            setArchived(static_cast<int>(v.toInt64()));
            break;
        case ProductKey::CoverURL:
            setCoverURL(v.toString());
            break;
        case ProductKey::DatePurchased:
            setDatePurchased(v.toText());
            break;
        case ProductKey::DownloadedDate:
            setDownloadedDate(v.toString());
            break;
        case ProductKey::NewBadgeTime:
            // A key holding anything but a string clears the badge time.
            setNewBadgeTime(v.isString() ? QDateTime::fromString(v.toString(), Qt::ISODateWithMs) : QDateTime());
            break;
        case ProductKey::ProductId:
            setProductId(v.toText());
            break;
        case ProductKey::Publisher:
            setPublisher(document.sharedText(v));
            break;
        case ProductKey::RuleSystem:
            setRuleSystem(document.sharedText(v));
            break;
        case ProductKey::ThumbURL:
            setThumbURL(v.toString());
            break;
        case ProductKey::Title:
            setTitle(v.toString());
            break;
        case ProductKey::TitleBadge: {
            const qint64 badge = v.toInt64();
            // A number outside the badge range is skipped and the badge stays as it was.
            if (badge >= LibraryItemBadge::None && badge <= LibraryItemBadge::Update)
                setTitleBadge(static_cast<LibraryItemBadge::Badge>(badge));
            break;
        }
        case ProductKey::TitleFolder: {
            // Only a name the name rule could have given is taken.
            const QString name = v.toString();
            // A name the sanitizer would change is dropped, and m_titleFolder keeps its former
            // value.
            if (!name.isEmpty() && LibraryFile::sanitizeFileNamePart(name) == name)
                m_titleFolder = name;
            break;
        }
        }
    }
    return files;
}

void LibraryItem::settleCacheContent()
{
    m_files->settleCacheRecords();
    settleProduct();
}

void LibraryItem::settleProduct()
{
    // Deferred copies are handled only now that the files and their states are read.
    if (!m_formerTitleFolder.isEmpty()) {
        keepCopiesIn(m_formerTitleFolder, m_formerOwner);
        m_formerTitleFolder.clear();
        m_formerOwner.clear();
    }
    updateTitleBadge();
    // Filled only when no date is stored, from the latest file download; with no valid file date
    // it stays empty.
    if (m_downloadedDate.isEmpty()) {
        const QDateTime last = m_files->lastFileDownloadDate();
        if (last.isValid())
            m_downloadedDate = last.toString(downloadedDateFormat);
    }
}

QString LibraryItem::titleFolderName() const
{
    return m_titleFolder.isEmpty() ? plainTitleFolderName() : m_titleFolder;
}

QString LibraryItem::plainTitleFolderName() const
{
    // Without a title the files would lie in the publisher's folder, or
    // loose in the library folder without a publisher either.
    if (!m_title.trimmed().isEmpty())
        return LibraryFile::sanitizeFileNamePart(m_title);
    // When the sanitized product id is empty too, "_" is used, so the folder name is never empty.
    const QString id = LibraryFile::sanitizeFileNamePart(m_productId);
    return id.isEmpty() ? QStringLiteral("_") : id;
}

FolderKey FolderKey::of(const QString& folder)
{
    // Case folding first gives names that differ only in case the same key.
    const QString folded = folder.toCaseFolded();
    QCryptographicHash digest(QCryptographicHash::Md5);
    // The digest runs over the UTF-16 code units; its first bytes go to high and the next to low,
    // copied in the machine's byte order.
    digest.addData(reinterpret_cast<const char*>(folded.utf16()), folded.size() * int(sizeof(ushort)));
    const QByteArray bytes = digest.result();
    FolderKey key;
    memcpy(&key.high, bytes.constData(), sizeof key.high);
    memcpy(&key.low, bytes.constData() + sizeof key.high, sizeof key.low);
    return key;
}

FolderKey LibraryItem::folderKey() const
{
    // The key joins the sanitized publisher and the title folder, so a new publisher gives a new
    // key.
    return FolderKey::of(LibraryFile::sanitizeFileNamePart(m_publisher) + QLatin1Char('/') + titleFolderName());
}

void LibraryItem::takeOwnTitleFolder(const QString& name, LibraryItem* owner)
{
    // Read before the assignment: it is the folder the existing copies were written into, possibly
    // the one made from the title.
    const QString former = titleFolderName();
    m_titleFolder = name;
    qDebug().nospace() << "INFO: " << "LibraryItem: Another product's files take the folder of this title; "
                       << "its own folder: " << name << ". Product: " << m_productId;
    // Copies are looked for once the files' states are known.
    if (m_files->count() > 0 && !m_files->statesToSettle()) {
        keepCopiesIn(former, owner);
    } else {
        m_formerTitleFolder = former;
        m_formerOwner = owner;
    }
}

bool LibraryItem::holdsPath(const QString& path, const QString& inLibrary) const
{
    // Whether or not a copy is there now: a download of the file would write
    // there (into whatever library folder it then takes).
    const QString wanted = path.toCaseFolded();
    const QString wantedInLibrary = inLibrary.toCaseFolded();
    for (int i = 0; i < m_files->count(); ++i) {
        const LibraryFile* file = m_files->libraryFile(i);
        const QString own = file->subdirToDownloadFile() + QLatin1Char('/') + file->localNameOnDisk();
        if (file->localFilePath().toCaseFolded() == wanted || own.toCaseFolded() == wantedInLibrary)
            return true;
    }
    return false;
}

void LibraryItem::keepCopiesIn(const QString& formerTitleFolder, const LibraryItem* owner)
{
    // Copies written before the product had a folder of its own stay where
    // they are: they are recorded as found there, as a folder scan would.
    const QString publisherFolder = LibraryFile::sanitizeFileNamePart(m_publisher);
    for (int i = 0; i < m_files->count(); ++i) {
        LibraryFile* file = m_files->libraryFile(i);
        // Only files with a copy on disk are looked at; other states are skipped.
        const LibraryFile::Status status = file->status();
        if (status != LibraryFile::Downloaded && status != LibraryFile::UpdateAvailable
            && status != LibraryFile::Local)
            continue;
        if (file->localFilePath() != file->fullLocalFileName())
            continue; // found elsewhere already
        // For a sanitized publisher "Acme", a former folder "Dungeon" and a file "map.pdf" this is
        // "Acme/Dungeon/map.pdf", looked for under the file's own library folder.
        const QString inLibrary =
            publisherFolder + QLatin1Char('/') + formerTitleFolder + QLatin1Char('/') + file->localNameOnDisk();
        const QString former = file->localDir() + QLatin1Char('/') + inLibrary;
        // A path that a file of the other product has stays that product's.
        if (!QFileInfo::exists(former) || (owner && owner->holdsPath(former, inLibrary)))
            continue;
        file->setLocalFilePath(former);
    }
}

void LibraryItem::updateTitleBadge()
{
    // A badge time in the future gives a negative difference and therefore New.
    const bool inWindow = m_newBadgeTime.isValid()
                          && m_newBadgeTime.secsTo(QDateTime::currentDateTime()) <= newBadgeSeconds;
    // Any other badge, Update included, gives way here to New or None.
    const auto badge = inWindow ? LibraryItemBadge::New : LibraryItemBadge::None;
    if (badge == m_titleBadge)
        return;
    m_titleBadge = badge;
    announce(OnlineLibrary::ItemChange::Badge, &LibraryItem::itemBadgeUpdated);
}

void LibraryItem::fetchFilesInformation()
{
    ApplicationContext* context = ApplicationContext::instance();
    // Without an application context or remote API nothing is requested and no signal goes out.
    RemoteAPI* api = context ? context->remoteAPI() : nullptr;
    if (!api)
        return;
    // When no request is made, onTitleInfoReceived never runs for this call.
    if (NetworkReplyWrapper* request = api->getTitleInfo(m_productId))
        connect(request, &NetworkReplyWrapper::replyFinished, this, &LibraryItem::onTitleInfoReceived);
}

void LibraryItem::onTitleInfoReceived(bool success, const QJsonValue& product)
{
    if (success) {
        const QJsonObject info = product.toObject();
        // A partial reply changes only what it holds: a missing file list or
        // name must not wipe the download states or move every local path.
        const QJsonValue files = info.value(QLatin1String("files"));
        if (files.isArray())
            m_files->deserializeFromWeb(files.toArray());
        if (info.contains(QLatin1String("publishers_name"))) {
            const QString publisher = decodeHtmlEntities(info.value(QLatin1String("publishers_name")).toString());
            if (publisher != m_publisher) {
                setPublisher(publisher);
                // The folder key depends on the publisher, so a changed publisher has the folder
                // claimed again.
                if (auto* library = qobject_cast<OnlineLibrary*>(parent()))
                    library->claimFolder(this);
            }
        }
        if (info.contains(QLatin1String("cover_url_fullsize")))
            setCoverURL(info.value(QLatin1String("cover_url_fullsize")).toString());
        if (info.contains(QLatin1String("products_thumbnail100")))
            setThumbURL(info.value(QLatin1String("products_thumbnail100")).toString());
    }
    // Announced on failure too, so listeners learn that the request has ended.
    announce(OnlineLibrary::ItemChange::FilesInfo, &LibraryItem::filesInfoUpdated);
}

void LibraryItem::onFiltersInfoReceived(bool success, const QJsonValue& product)
{
    if (success) {
        const QJsonArray filters = product.toObject().value(QLatin1String("filters")).toArray();
        for (const QJsonValue& element : filters) {
            const QJsonObject filter = element.toObject();
            // parent_id is read as a string: a numeric JSON value gives an empty string and 0, so
            // it never matches. The first match wins.
            if (filter.value(QLatin1String("parent_id")).toString().toInt() == 30) {
                setRuleSystem(decodeHtmlEntities(filter.value(QLatin1String("filters_name")).toString()));
                break;
            }
        }
    }
    // Also reached on failure or when the matched name was empty, so the rule system is never left
    // empty.
    if (m_ruleSystem.isEmpty())
        setRuleSystem(QStringLiteral("Other systems"));
    announce(OnlineLibrary::ItemChange::RulesInfo, &LibraryItem::rulesInfoUpdated);
}

void LibraryItem::updateDownloadedDate()
{
    // Written in downloadedDateFormat, so downloadedDateFormated can parse it back.
    m_downloadedDate = QDateTime::currentDateTime().toString(downloadedDateFormat);
    announce(OnlineLibrary::ItemChange::DownloadedDate, &LibraryItem::downloadedDateUpdated);
}

void LibraryItem::resetDownloadedDate()
{
    // An empty date reads as none: settleProduct may fill it again from the files' download dates.
    m_downloadedDate.clear();
    announce(OnlineLibrary::ItemChange::DownloadedDate, &LibraryItem::downloadedDateUpdated);
}

QString LibraryItem::downloadedDateFormated() const
{
    return formattedDate(QDateTime::fromString(m_downloadedDate, downloadedDateFormat));
}

QString LibraryItem::lastModifiedFormated() const
{
    // Only the first file's date is shown; with no files the text is empty.
    if (m_files->count() == 0)
        return QString();
    return formattedDate(m_files->libraryFile(0)->lastModified());
}

void LibraryItem::downloadAllFiles() const
{
    qDebug() << "void LibraryItem::downloadAllFiles() const";
    qDebug() << "Total size:" << m_files->totalSize();
    // The size is logged before the downloads start; the files model does all the work.
    m_files->downloadAll();
}

void LibraryItem::updateAllFiles() const
{
    qDebug() << "void LibraryItem::updateAllFiles() const";
    m_files->updateAll();
}

void LibraryItem::openOneFile() const
{
    m_files->openOneFile();
}
