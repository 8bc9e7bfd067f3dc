#include "libraryfile.h"

#include "applicationcontext.h"
#include "cachedocument.h"
#include "cachedocumentwriter.h"
#include "downloader.h"
#include "downloadmanager.h"
#include "itemfilesmodel.h"
#include "jsonvalues.h"
#include "l10n.h"
#include "libraryitem.h"
#include "serializer.h"
#include "settings.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtQml>

#include <algorithm>

namespace {
const QString hashDateFormat = QStringLiteral("yyyy-MM-ddThh:mm:ss");

DownloadManager* downloadManager()
{
    ApplicationContext* context = ApplicationContext::instance();
    return context ? context->downloadManager() : nullptr;
}

enum class RecordKey {
    BundleId,
    DlSize,
    DownloadedSize,
    DownloadProgress,
    ErrorMessage,
    FileName,
    HashesMap,
    LastModified,
    LocalDir,
    LocalFileHash,
    LocalFileName,
    LocalFilePath,
    LocalLastModified,
    ServerFileName,
    Status,
    TotalSize,
};

// Cache records are read key by key; a key that names no property is ignored.
// The member of a record that readReplacedCopy reads.
QLatin1String replacedCopyKey()
{
    return QLatin1String("replacedCopy");
}

const QHash<QString, RecordKey>& recordKeys()
{
    static const QHash<QString, RecordKey> keys{
        {QStringLiteral("bundleId"), RecordKey::BundleId},
        {QStringLiteral("dlSize"), RecordKey::DlSize},
        {QStringLiteral("downloadedSize"), RecordKey::DownloadedSize},
        {QStringLiteral("downloadProgress"), RecordKey::DownloadProgress},
        {QStringLiteral("errorMessage"), RecordKey::ErrorMessage},
        {QStringLiteral("fileName"), RecordKey::FileName},
        {QStringLiteral("hashesMap"), RecordKey::HashesMap},
        {QStringLiteral("lastModified"), RecordKey::LastModified},
        {QStringLiteral("localDir"), RecordKey::LocalDir},
        {QStringLiteral("localFileHash"), RecordKey::LocalFileHash},
        {QStringLiteral("localFileName"), RecordKey::LocalFileName},
        {QStringLiteral("localFilePath"), RecordKey::LocalFilePath},
        {QStringLiteral("localLastModified"), RecordKey::LocalLastModified},
        {QStringLiteral("serverFileName"), RecordKey::ServerFileName},
        {QStringLiteral("status"), RecordKey::Status},
        {QStringLiteral("totalSize"), RecordKey::TotalSize},
    };
    return keys;
}

} // namespace

LibraryFile::LibraryFile(LibraryItem* item)
    : m_item(item)
{
}

LibraryFile::~LibraryFile() = default;

void LibraryFile::declareQML()
{
    qRegisterMetaType<LibraryFile*>("LibraryFile *");
    qmlRegisterUncreatableType<LibraryFile>("LibraryModelData", 1, 0, "LibraryFile",
                                            QStringLiteral("Cannot create uncreatable"));
}

QString LibraryFile::sanitizeFileNamePart(const QString& name)
{
    QString result = name;
    for (QChar& c : result) {
        const ushort u = c.unicode();
        // Of the white space only the blanks: control characters (tab, line
        // breaks, U+0085) and the line and paragraph separators count as
        // white space for QChar too, but have no place in a name on disk.
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '-' || u == '_' || u == '.'
                          || c.isDigit() || c.category() == QChar::Separator_Space;
        if (!keep)
            c = QLatin1Char('_');
    }
    // A name of blanks alone would show as no name at all.
    if (!result.isEmpty() && result.trimmed().isEmpty())
        result.fill(QLatin1Char('_'));
    result = fitFileName(result);
    if (result == QLatin1String(".") || result == QLatin1String(".."))
        result.fill(QLatin1Char('_'));
    return result;
}

namespace {

int utf8Size(const QString& text)
{
    int size = 0;
    for (int i = 0; i < text.size(); ++i) {
        const ushort u = text.at(i).unicode();
        if (u < 0x80)
            size += 1;
        else if (u < 0x800)
            size += 2;
        else if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            size += 4;
            ++i;
        } else
            size += 3;
    }
    return size;
}

// The longest start of text that takes at most maxBytes in UTF-8, without
// cutting a surrogate pair.
QString utf8Prefix(const QString& text, int maxBytes)
{
    int size = 0;
    int end = 0;
    while (end < text.size()) {
        const ushort u = text.at(end).unicode();
        const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
        const int bytes = u < 0x80 ? 1 : (u < 0x800 ? 2 : (pair ? 4 : 3));
        if (size + bytes > maxBytes)
            break;
        size += bytes;
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

} // namespace

QString LibraryFile::fitFileName(const QString& name, const QString& suffix)
{
    // No UTF-16 code unit takes more than three bytes in UTF-8.
    if ((name.size() + suffix.size()) * 3 <= maxNameBytes)
        return name + suffix;
    const int suffixSize = utf8Size(suffix);
    if (utf8Size(name) + suffixSize <= maxNameBytes)
        return name + suffix;
    // The extension stays when it is one (a short tail after the last dot),
    // so that the file still opens with its program.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 && name.size() - dot <= maxExtensionLength ? name.mid(dot) : QString();
    const QString stem = name.left(name.size() - extension.size());
    return utf8Prefix(stem, maxNameBytes - suffixSize - utf8Size(extension)) + extension + suffix;
}

void LibraryFile::detachFromLibraryItem()
{
    m_item = nullptr;
    m_listed = false;
}

void LibraryFile::emitStatusChanged()
{
    if (m_listed && m_item)
        m_item->filesModel()->onStatusChanged(this);
    emit statusChanged(this);
}

void LibraryFile::emitDownloadProgress()
{
    if (m_listed && m_item)
        m_item->filesModel()->onDownloadProgress(this);
    emit downloadProgress(this);
}

void LibraryFile::setLocalDir(const QString& localDir)
{
    m_localDir = localDir;
    emit localDirChanged(m_localDir);
}

// A file's local name is most often its name on the server: the two then
// share one text.
void LibraryFile::setServerFileName(const QString& name)
{
    if (m_serverFileName != name)
        m_serverFileName = name == m_localFileName ? m_localFileName : name;
}

void LibraryFile::setLocalFileName(const QString& name)
{
    m_localFileName = name == m_serverFileName ? m_serverFileName : name;
    emit localFileNameChanged();
}

void LibraryFile::setLocalFileHash(const QString& hash)
{
    m_localFileHash = hash;
}

void LibraryFile::setBundleId(int bundleId)
{
    m_bundleId = bundleId;
}

void LibraryFile::setDownloadProgress(double progress)
{
    m_downloadProgress = progress;
}

void LibraryFile::setDownloadedSize(qint64 size)
{
    m_downloadedSize = size;
}

void LibraryFile::setTotalSize(qint64 size)
{
    m_totalSize = size;
}

void LibraryFile::setDlSize(qint64 size)
{
    m_dlSize = size;
}

void LibraryFile::setLastModified(const QDateTime& lastModified)
{
    m_lastModified.set(lastModified);
}

void LibraryFile::setLocalLastModified(const QDateTime& localLastModified)
{
    m_localLastModified.set(localLastModified);
}

// A date-time of the cache in the form its writer gives (ISO 8601 with
// milliseconds, local time) is kept as text until it is asked for: turning
// local times into instants asks the C library for the time zone each time,
// which costs more than reading the rest of a file's record.
namespace {

// The canonical form "yyyy-MM-ddThh:mm:ss.zzz": its seven digit groups, in
// order, with their widths.
constexpr int dateGroupStarts[] = {0, 5, 8, 11, 14, 17, 20};
constexpr int dateGroupWidths[] = {4, 2, 2, 2, 2, 2, 3};
constexpr int dateGroupBits[] = {14, 7, 7, 7, 7, 7, 10};
constexpr quint64 packedDateMark = quint64(1) << 63;

// The digit groups of text in the canonical form, packed with the mark; 0
// for a text of any other form. Any such text (also one that names no valid
// date) is given back character for character by unpackedDateText.
template<typename Character>
quint64 packDateText(const Character* text, int length)
{
    if (length != 23)
        return 0;
    static const char form[] = "dddd-dd-ddTdd:dd:dd.ddd";
    for (int i = 0; i < 23; ++i) {
        const auto c = ushort(text[i]);
        if (form[i] == 'd' ? (c < '0' || c > '9') : c != ushort(form[i]))
            return 0;
    }
    quint64 packed = packedDateMark;
    int shift = 0;
    for (int group = 0; group < 7; ++group) {
        quint64 number = 0;
        for (int i = 0; i < dateGroupWidths[group]; ++i)
            number = number * 10 + (ushort(text[dateGroupStarts[group] + i]) - '0');
        packed |= number << shift;
        shift += dateGroupBits[group];
    }
    return packed;
}

QString unpackedDateText(quint64 packed)
{
    char text[] = "0000-00-00T00:00:00.000";
    int shift = 0;
    for (int group = 0; group < 7; ++group) {
        quint64 number = (packed >> shift) & ((quint64(1) << dateGroupBits[group]) - 1);
        shift += dateGroupBits[group];
        for (int i = dateGroupWidths[group] - 1; i >= 0; --i) {
            text[dateGroupStarts[group] + i] = char('0' + number % 10);
            number /= 10;
        }
    }
    return QString::fromLatin1(text, 23);
}

// A checksum text already in the compact form hashesText() gives.
bool isCompactHashesText(const QByteArray& text)
{
    return !text.isNull() && text.startsWith(R"({"hashes":[)") && text.endsWith("]}") && !text.contains(' ')
           && !text.contains('\n');
}

// The checksum texts of the store's files, in the compact form, with MD5
// checksums in lower-case hex and dates in hashDateFormat or none, are kept
// packed: 24 bytes an entry (the checksum's 16 bytes, the date's digits with
// a mark) in place of some 90 characters. The packed form gives the text
// back byte for byte; any other text is kept as it is.
const QByteArray packedHead = R"({"hashes":[)", packedTail = "]}", packedEntryHead = R"({"hash":")",
                 packedDateHead = R"(","hashdate":")", packedEntryTail = R"("})";
constexpr int packedHashBytes = 16;
constexpr int packedEntryBytes = packedHashBytes + int(sizeof(quint64));
constexpr int packedDateLength = 19;
constexpr char packedDateForm[] = "dddd-dd-ddTdd:dd:dd";

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The packed form of text, null when it has another form.
QByteArray packedHashesText(const QByteArray& text)
{
    if (!text.startsWith(packedHead) || !text.endsWith(packedTail)
        || text.size() == packedHead.size() + packedTail.size())
        return QByteArray();
    QByteArray packed;
    const char* at = text.constData() + packedHead.size();
    const char* const end = text.constData() + text.size() - packedTail.size();
    const auto take = [&at, end](const QByteArray& expected) {
        if (end - at < expected.size() || memcmp(at, expected.constData(), size_t(expected.size())) != 0)
            return false;
        at += expected.size();
        return true;
    };
    while (at < end) {
        if (!packed.isEmpty() && !take(QByteArrayLiteral(",")))
            return QByteArray();
        if (!take(packedEntryHead) || end - at < 2 * packedHashBytes)
            return QByteArray();
        char entry[packedEntryBytes];
        for (int i = 0; i < packedHashBytes; ++i) {
            const int high = hexDigit(at[2 * i]), low = hexDigit(at[2 * i + 1]);
            if (high < 0 || low < 0)
                return QByteArray();
            entry[i] = char(high << 4 | low);
        }
        at += 2 * packedHashBytes;
        if (!take(packedDateHead))
            return QByteArray();
        quint64 date = 0;
        if (end - at > packedDateLength && at[packedDateLength] == '"') {
            date = packedDateMark;
            quint64 digits = 0;
            for (int i = 0; i < packedDateLength; ++i) {
                const char c = at[i];
                if (packedDateForm[i] == 'd' ? (c < '0' || c > '9') : c != packedDateForm[i])
                    return QByteArray();
                if (packedDateForm[i] == 'd')
                    digits = digits * 10 + quint64(c - '0');
            }
            date |= digits;
            at += packedDateLength;
        }
        if (!take(packedEntryTail))
            return QByteArray();
        memcpy(entry + packedHashBytes, &date, sizeof date);
        packed.append(entry, packedEntryBytes);
    }
    packed.squeeze();
    return packed;
}

// The text packedHashesText() was given.
QByteArray unpackedHashesText(const QByteArray& packed)
{
    static const char hex[] = "0123456789abcdef";
    QByteArray text;
    const int entries = packed.size() / packedEntryBytes;
    text.reserve(packedHead.size() + packedTail.size()
                 + entries * (packedEntryHead.size() + 2 * packedHashBytes + packedDateHead.size() + packedDateLength
                              + packedEntryTail.size() + 1));
    text.append(packedHead);
    for (int e = 0; e < entries; ++e) {
        const char* entry = packed.constData() + e * packedEntryBytes;
        if (e > 0)
            text.append(',');
        text.append(packedEntryHead);
        for (int i = 0; i < packedHashBytes; ++i) {
            text.append(hex[uchar(entry[i]) >> 4]);
            text.append(hex[uchar(entry[i]) & 0xf]);
        }
        text.append(packedDateHead);
        quint64 date = 0;
        memcpy(&date, entry + packedHashBytes, sizeof date);
        if (date & packedDateMark) {
            char digits[packedDateLength];
            quint64 number = date & ~packedDateMark;
            for (int i = packedDateLength - 1; i >= 0; --i) {
                if (packedDateForm[i] == 'd') {
                    digits[i] = char('0' + number % 10);
                    number /= 10;
                } else {
                    digits[i] = packedDateForm[i];
                }
            }
            text.append(digits, packedDateLength);
        }
        text.append(packedEntryTail);
    }
    text.append(packedTail);
    return text;
}

} // namespace

QByteArray LibraryFile::pendingHashes() const
{
    return m_hashesPacked ? unpackedHashesText(m_pendingHashes) : m_pendingHashes;
}

// A date-time of the cache in the form its writer gives (ISO 8601 with
// milliseconds, local time) is kept as its digits until it is asked for:
// turning local times into instants asks the C library for the time zone
// each time, which costs more than reading the rest of a file's record.
void LibraryFile::CachedDateTime::setText(const CacheDocument::Value& value)
{
    // The cache's own dates are Latin-1 in the binary form; any other is
    // looked at as text.
    quint64 packed = 0;
    if (value.isString() && value.encoding == CacheDocument::Encoding::Latin1) {
        packed = packDateText(reinterpret_cast<const uchar*>(value.characters), value.length);
    } else if (value.isString()) {
        const QString text = value.toString();
        packed = packDateText(text.utf16(), text.size());
    }
    if (packed) {
        m_pending = packed;
        m_value = QDateTime();
    } else {
        set(value.isString() ? QDateTime::fromString(value.toString(), Qt::ISODateWithMs) : QDateTime());
    }
}

const QDateTime& LibraryFile::CachedDateTime::get() const
{
    if (m_pending) {
        m_value = QDateTime::fromString(unpackedDateText(m_pending), Qt::ISODateWithMs);
        m_pending = 0;
    }
    return m_value;
}

void LibraryFile::CachedDateTime::set(const QDateTime& value)
{
    m_value = value;
    m_pending = 0;
}

void LibraryFile::setErrorMessage(const QString& message)
{
    m_errorMessage = message;
}

void LibraryFile::assignErrorMessage(const QString& message)
{
    if (m_errorMessage != message)
        m_errorMessage = message;
}

QString LibraryFile::hashesMap() const
{
    // A single text read from the cache into an empty map, already in the
    // compact form, is its own text form.
    if (m_hashes.isEmpty() && (m_hashesPacked || isCompactHashesText(m_pendingHashes)))
        return QString::fromUtf8(pendingHashes());
    mergePendingHashes();
    if (m_hashesText.isEmpty())
        m_hashesText = hashesText(m_hashes);
    return m_hashesText;
}

QString LibraryFile::hashesText(const QMap<QString, QDateTime>& map)
{
    QJsonArray hashes;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        hashes.append(QJsonObject{
            {QStringLiteral("hash"), it.key()},
            {QStringLiteral("hashdate"), it.value().isValid() ? it.value().toString(hashDateFormat) : QString()},
        });
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("hashes"), hashes}}).toJson(QJsonDocument::Compact));
}

void LibraryFile::setHashesMap(const QString& text)
{
    // One text waits at a time (a cache record holds one); an earlier one is
    // merged first, which gives the map the same entries in the same order.
    mergePendingHashes();
    const QByteArray utf8 = text.toUtf8();
    m_pendingHashes = packedHashesText(utf8);
    m_hashesPacked = !m_pendingHashes.isNull();
    if (!m_hashesPacked) {
        m_pendingHashes = utf8;
        // The conversion leaves room for three bytes a character.
        m_pendingHashes.squeeze();
    }
    m_hashesText.clear();
}

namespace {

// Calls take with each entry of the checksum texts, in order; a text that is
// not an object with a "hashes" array gives none.
template <typename Take>
void forEachHashEntry(const QByteArray& text, Take take)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    const QJsonValue hashes = document.object().value(QLatin1String("hashes"));
    if (!document.isObject() || !hashes.isArray())
        return;
    for (const QJsonValue& element : hashes.toArray())
        take(element.toObject());
}

} // namespace

void LibraryFile::mergePendingHashes() const
{
    if (m_pendingHashes.isNull())
        return;
    const QByteArray text = pendingHashes();
    m_pendingHashes = QByteArray();
    m_hashesPacked = false;
    forEachHashEntry(text, [this](const QJsonObject& entry) {
        m_hashes.insert(entry.value(QLatin1String("hash")).toString(),
                        QDateTime::fromString(entry.value(QLatin1String("hashdate")).toString(), hashDateFormat));
    });
    m_hashesText.clear();
}

QMap<QString, QDateTime> LibraryFile::cryptographicHashesMap() const
{
    mergePendingHashes();
    return m_hashes;
}

namespace {

// The checksums of a text in the compact form hashesText() gives, read
// without a JSON parser (a folder scan at start asks this of every file);
// false, with nothing taken, for a text of any other form.
bool quickHashKeys(const QString& text, QSet<QString>& keys)
{
    const QLatin1String head(R"({"hashes":[)"), tail("]}"), entryHead(R"({"hash":")"), dateHead(R"(","hashdate":")"),
        entryTail(R"("})");
    if (!text.startsWith(head) || !text.endsWith(tail))
        return false;
    QVector<QStringRef> found;
    int at = head.size();
    const int end = text.size() - tail.size();
    while (at < end) {
        if (!found.isEmpty()) {
            if (text.at(at) != QLatin1Char(','))
                return false;
            ++at;
        }
        if (!QStringRef(&text, at, qMin(entryHead.size(), end - at)).startsWith(entryHead))
            return false;
        at += entryHead.size();
        const int hashEnd = text.indexOf(QLatin1Char('"'), at);
        if (hashEnd < 0 || hashEnd > end)
            return false;
        const QStringRef hash(&text, at, hashEnd - at);
        if (hash.contains(QLatin1Char('\\')))
            return false;
        at = hashEnd;
        if (!QStringRef(&text, at, qMin(dateHead.size(), end - at)).startsWith(dateHead))
            return false;
        at += dateHead.size();
        const int dateEnd = text.indexOf(QLatin1Char('"'), at);
        if (dateEnd < 0 || dateEnd > end || QStringRef(&text, at, dateEnd - at).contains(QLatin1Char('\\')))
            return false;
        at = dateEnd;
        if (!QStringRef(&text, at, qMin(entryTail.size(), end - at)).startsWith(entryTail))
            return false;
        at += entryTail.size();
        found.append(hash);
    }
    for (const QStringRef& hash : qAsConst(found))
        keys.insert(hash.toString());
    return true;
}

} // namespace

QStringList LibraryFile::cryptographicHashes() const
{
    if (m_pendingHashes.isNull())
        return m_hashes.keys();
    if (m_hashes.isEmpty()) {
        QSet<QString> keys;
        if (quickHashKeys(QString::fromUtf8(pendingHashes()), keys)) {
            QStringList sorted(keys.cbegin(), keys.cend());
            std::sort(sorted.begin(), sorted.end());
            return sorted;
        }
    }
    // The keys the merge would give: those of the map and of every pending
    // text it would take, the dates left as they are until they are asked for.
    QSet<QString> keys(m_hashes.keyBegin(), m_hashes.keyEnd());
    forEachHashEntry(pendingHashes(), [&keys](const QJsonObject& entry) {
        keys.insert(entry.value(QLatin1String("hash")).toString());
    });
    QStringList sorted(keys.cbegin(), keys.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

void LibraryFile::setCryptographicHashesMap(const QMap<QString, QDateTime>& hashes)
{
    m_pendingHashes = QByteArray();
    m_hashesPacked = false;
    m_hashes = hashes;
    m_hashesText.clear();
}

QByteArray LibraryFile::productID() const
{
    return m_item ? m_item->productId().toUtf8() : QByteArray();
}

QVariant LibraryFile::datePurchased() const
{
    return m_item ? QVariant(m_item->datePurchased()) : QVariant(QString());
}

QString LibraryFile::subdirToDownloadFile() const
{
    if (!m_item)
        return QStringLiteral("/");
    return sanitizeFileNamePart(m_item->publisher()) + QLatin1Char('/') + m_item->titleFolderName();
}

QString LibraryFile::localNameOnDisk() const
{
    if (m_item)
        return m_item->filesModel()->distinctLocalName(this);
    return sanitizeFileNamePart(m_localFileName.isEmpty() ? m_serverFileName : m_localFileName);
}

QString LibraryFile::fullLocalFileName() const
{
    return m_localDir + QLatin1Char('/') + subdirToDownloadFile() + QLatin1Char('/') + localNameOnDisk();
}

QString LibraryFile::fullServerFileName() const
{
    return fullLocalFileName();
}

QString LibraryFile::localFilePath() const
{
    return m_foundPath.isEmpty() ? fullLocalFileName() : m_foundPath;
}

void LibraryFile::setLocalFilePath(const QString& path)
{
    m_foundPath = path;
}

void LibraryFile::resetLocalFile()
{
    setLocalFileName(QString());
    m_localFileHash.clear();
    m_foundPath.clear();
}

Downloader* LibraryFile::liveDownloader() const
{
    return m_downloader.data();
}

void LibraryFile::requestState(Status status)
{
    if (DownloadManager* manager = downloadManager())
        manager->addFileInState(this, status);
    else
        setStatus(status);
}

void LibraryFile::setStatus(Status status)
{
    if (status == m_status)
        return;
    if (status == DownloadError) {
        resetLocalFile();
    } else {
        m_errorMessage.clear();
        switch (status) {
        case Remote:
            if (Downloader* downloader = liveDownloader())
                downloader->cancel();
            resetLocalFile();
            break;
        case Downloaded:
            if (Downloader* downloader = liveDownloader()) {
                downloader->deleteLater();
                m_downloader.clear();
            }
            break;
        case Downloading:
            enterDownloading();
            return;
        case DownloadPaused:
            if (Downloader* downloader = liveDownloader())
                downloader->pause();
            break;
        default:
            break;
        }
    }
    m_status = status;
    emitStatusChanged();
}

void LibraryFile::enterDownloading()
{
    ApplicationContext* context = ApplicationContext::instance();
    if (context && context->settings())
        m_localDir = context->settings()->libraryDirectory();
    const QString folder = m_localDir + QLatin1Char('/') + subdirToDownloadFile();
    const QFileInfo folderInfo(folder);
    const quint64 entry = ++m_downloadingEntries;
    if (!folderInfo.isDir() && !QDir().mkpath(folder)) {
        m_errorMessage = L10n().failedToCreatePathToStoreFile().arg(folder);
        m_status = Downloading;
        emitStatusChanged();
        // Posted rather than requested at once: the manager starts the next
        // queued file when this one fails, and with an unusable library folder
        // every queued file would fail inside the previous one's failure. A
        // downloader left from an earlier attempt does not matter here: it was
        // not started for this entry.
        QMetaObject::invokeMethod(
            this,
            [this, entry] {
                if (m_status == Downloading && m_downloadingEntries == entry)
                    requestState(DownloadError);
            },
            Qt::QueuedConnection);
        return;
    }
    if (QFileInfo::exists(fullLocalFileName()))
        qDebug() << "LibraryFile duplicate found";
    if (!liveDownloader())
        m_downloader = new Downloader(this);
    m_downloader->start();
    m_status = Downloading;
    emitStatusChanged();
}

bool LibraryFile::update(int status, const QString& localDir, const QString& localFileName, const QString& hash)
{
    mergePendingHashes();
    const QDateTime foundDate = m_hashes.value(hash);
    if (!hash.isEmpty() && foundDate.isValid()) {
        const QDateTime currentDate = m_hashes.value(m_localFileHash);
        if (currentDate.isValid() && foundDate < currentDate)
            return false;
    }
    if (status != m_status)
        setStatus(static_cast<Status>(status));
    setLocalDir(localDir);
    setLocalFileName(localFileName);
    m_localFileHash = hash;
    qDebug() << "Local file updated: " << localFileName << " hash: " << hash << " localDir: " << localDir;
    return true;
}

void LibraryFile::stopSync()
{
    if (Downloader* downloader = liveDownloader())
        downloader->pause();
    const bool partialKept = m_status == Downloading && QFileInfo::exists(fullLocalFileName());
    m_status = partialKept ? DownloadPaused : Remote;
    emitStatusChanged();
}

void LibraryFile::pauseBeforeExitApp()
{
    if (Downloader* downloader = liveDownloader())
        downloader->pause();
}

void LibraryFile::onDownloadedProgress(double fraction)
{
    if (fraction == 1.0) {
        qDebug() << "Downloading finished, updating downloaded date";
        if (m_item)
            m_item->updateDownloadedDate();
    }
    m_downloadProgress = fraction;
    emitDownloadProgress();
}

QJsonValue LibraryFile::serialize() const
{
    QJsonObject record = Serializer::qobjectToJson(this);
    if (m_downloadedSize == 0)
        record.remove(QLatin1String("downloadedSize"));
    if (m_localDir.isEmpty())
        record.remove(QLatin1String("localDir"));
    if (m_status == Remote)
        record.remove(QLatin1String("status"));
    const QJsonObject extras = extraRecordMembers();
    for (auto it = extras.constBegin(); it != extras.constEnd(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

QJsonObject LibraryFile::extraRecordMembers() const
{
    QJsonObject extras;
    // Where a scan found the copy: without it a copy found outside its title's
    // folder would be missing after the next start until a scan finds it again.
    if (!m_foundPath.isEmpty())
        extras.insert(QLatin1String("localFilePath"), m_foundPath);
    writeReplacedCopy(extras);
    return extras;
}

LibraryFile::CacheSnapshot LibraryFile::cacheSnapshot() const
{
    CacheSnapshot file;
    file.localDir = m_localDir;
    file.status = m_status;
    file.serverFileName = m_serverFileName;
    file.localFileName = m_localFileName;
    file.localFileHash = m_localFileHash;
    file.bundleId = m_bundleId;
    file.downloadedSize = m_downloadedSize;
    file.totalSize = m_totalSize;
    file.dlSize = m_dlSize;
    file.lastModifiedText = m_lastModified.pendingText();
    if (!file.lastModifiedText)
        file.lastModified = m_lastModified.get();
    file.localLastModifiedText = m_localLastModified.pendingText();
    if (!file.localLastModifiedText)
        file.localLastModified = m_localLastModified.get();
    file.errorMessage = m_errorMessage;
    // The text form is made by the writer when only the map is at hand.
    if (m_hashes.isEmpty() && (m_hashesPacked || isCompactHashesText(m_pendingHashes))) {
        file.hashesRead = m_pendingHashes;
        file.hashesPacked = m_hashesPacked;
    } else if (m_pendingHashes.isNull() && m_hashesText.isEmpty())
        file.hashes = m_hashes;
    else
        file.hashesText = hashesMap();
    file.extras = extraRecordMembers();
    return file;
}

void LibraryFile::writeCacheRecord(CacheDocumentWriter& writer) const
{
    writeCacheRecord(cacheSnapshot(), writer);
}

void LibraryFile::writeCacheRecord(const CacheSnapshot& file, CacheDocumentWriter& writer)
{
    // The stored properties in key order, as the property rule converts them,
    // with the extra members where they sort.
    auto extra = file.extras.constBegin();
    const auto member = [&](const QString& key, const QVariant& value, bool isEnum = false) {
        for (; extra != file.extras.constEnd() && extra.key() < key; ++extra) {
            writer.name(extra.key());
            writer.value(extra.value());
        }
        writer.name(key);
        writer.value(value, isEnum);
    };
    static const QString bundleId = QStringLiteral("bundleId"), dlSize = QStringLiteral("dlSize"),
                         downloadedSize = QStringLiteral("downloadedSize"), errorMessage = QStringLiteral("errorMessage"),
                         hashesMap = QStringLiteral("hashesMap"), lastModified = QStringLiteral("lastModified"),
                         localDir = QStringLiteral("localDir"), localFileHash = QStringLiteral("localFileHash"),
                         localFileName = QStringLiteral("localFileName"),
                         localLastModified = QStringLiteral("localLastModified"),
                         serverFileName = QStringLiteral("serverFileName"), status = QStringLiteral("status"),
                         totalSize = QStringLiteral("totalSize");
    writer.beginObject();
    member(bundleId, file.bundleId);
    member(dlSize, file.dlSize);
    if (file.downloadedSize != 0)
        member(downloadedSize, file.downloadedSize);
    member(errorMessage, file.errorMessage);
    member(hashesMap, !file.hashesRead.isNull()
                          ? QString::fromUtf8(file.hashesPacked ? unpackedHashesText(file.hashesRead) : file.hashesRead)
                      : file.hashesText.isNull() ? hashesText(file.hashes)
                                                 : file.hashesText);
    member(lastModified, file.lastModifiedText ? QVariant(unpackedDateText(file.lastModifiedText))
                                               : QVariant(file.lastModified));
    if (!file.localDir.isEmpty())
        member(localDir, file.localDir);
    member(localFileHash, file.localFileHash);
    member(localFileName, file.localFileName);
    member(localLastModified, file.localLastModifiedText ? QVariant(unpackedDateText(file.localLastModifiedText))
                                                         : QVariant(file.localLastModified));
    member(serverFileName, file.serverFileName);
    if (file.status != Remote)
        member(status, int(file.status), true);
    member(totalSize, file.totalSize);
    for (; extra != file.extras.constEnd(); ++extra) {
        writer.name(extra.key());
        writer.value(extra.value());
    }
    writer.endObject();
}

void LibraryFile::deserialize(const QJsonValue& value)
{
    const CacheDocument document = CacheDocument::fromJson(value.isObject() ? value : QJsonObject());
    readCacheRecord(document, 0);
}

void LibraryFile::readCacheRecord(const CacheDocument& document, int record)
{
    readCacheContent(document, record);
    checkPartialFile();
    settleCacheRecord();
}

void LibraryFile::readCacheContent(const CacheDocument& document, int record)
{
    const auto& keys = recordKeys();
    Status recorded = Remote;
    QJsonObject replacedCopy;
    // Keys come in sorted order, so a legacy "fileName" is overridden by a
    // "serverFileName" of the same record.
    for (int i = 0; i < document.count(record); ++i) {
        const CacheDocument::Value& v = document.at(record, i);
        const auto key = keys.constFind(document.key(v));
        if (key == keys.constEnd()) {
            if (document.key(v) == replacedCopyKey())
                replacedCopy.insert(replacedCopyKey(), document.toJson(v));
            continue;
        }
        switch (key.value()) {
        case RecordKey::BundleId:
            setBundleId(static_cast<int>(v.toInt64()));
            break;
        case RecordKey::DlSize:
            setDlSize(v.toInt64());
            break;
        case RecordKey::DownloadedSize:
            setDownloadedSize(v.toInt64());
            break;
        case RecordKey::DownloadProgress:
            setDownloadProgress(v.toDouble());
            break;
        case RecordKey::ErrorMessage:
            assignErrorMessage(document.sharedText(v));
            break;
        case RecordKey::FileName:
        case RecordKey::ServerFileName:
            setServerFileName(v.toString());
            break;
        case RecordKey::HashesMap:
            setHashesMap(v.toString());
            break;
        case RecordKey::LastModified:
            m_lastModified.setText(v);
            break;
        case RecordKey::LocalDir:
            setLocalDir(document.sharedText(v));
            break;
        case RecordKey::LocalFileHash:
            setLocalFileHash(v.toString());
            break;
        case RecordKey::LocalFileName:
            setLocalFileName(v.toString());
            break;
        case RecordKey::LocalFilePath:
            setLocalFilePath(v.toString());
            break;
        case RecordKey::LocalLastModified:
            m_localLastModified.setText(v);
            break;
        case RecordKey::Status: {
            const qint64 status = v.toInt64();
            recorded = status >= Remote && status <= DownloadError ? static_cast<Status>(status) : Remote;
            // A download that ran at the last exit waits in the queue again.
            if (recorded == Downloading)
                recorded = Queued;
            break;
        }
        case RecordKey::TotalSize:
            setTotalSize(v.toInt64());
            break;
        }
    }
    readReplacedCopy(replacedCopy);
    m_stateToSettle = static_cast<qint8>(recorded);
}

void LibraryFile::checkPartialFile()
{
    if (m_stateToSettle != Queued && m_stateToSettle != DownloadPaused)
        return;
    const QFileInfo partial(fullServerFileName());
    if (partial.exists()) {
        // The partial file is created at the download's full length.
        if (partial.size() > 0)
            m_downloadProgress = double(m_downloadedSize) / double(partial.size());
    } else {
        m_downloadedSize = 0;
    }
}

void LibraryFile::settleCacheRecord()
{
    if (m_stateToSettle < 0)
        return;
    const auto recorded = static_cast<Status>(m_stateToSettle);
    m_stateToSettle = -1;
    requestState(recorded);
    settleReplacedCopy();
}
