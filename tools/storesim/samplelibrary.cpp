/*
 * Builds a deterministic catalogue of sample products from Options and serves each one as a
 * store-style JSON object. Each product comes from its own random stream, seeded by the library
 * seed and its position, so adding products never alters earlier ones. Names carry HTML entities,
 * non-ASCII letters and awkward characters. productJson and fileJson trim their output by a
 * Selection parsed from query field and embed lists. Checksums and sizes come either from hashing
 * the generated content through SampleContent::digest or from the description alone, and
 * publishUpdate raises a file's revision, which changes both.
 */
#include "samplelibrary.h"

#include "samplecontent.h"
#include "samplerandom.h"

#include <QStringList>

namespace
{

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * 1024;

// An id and display name pair; names may hold store HTML entities, decoded only where plainText is
// applied.
struct Filter
{
    const char* id;
    const char* name;
};

// Rule systems live under the filter parent 30; the client takes the first
// such filter of a product.
const Filter RuleSystems[] = {
    {"301", "Realms &amp; Ruin"}, {"302", "Starfall 2e"},         {"303", "Mörk Frontier"},
    {"304", "Sagas of the Ædda"}, {"305", "Neon Grid: Reloaded"}, {"306", "Pathways&#039; End"},
};

const Filter Genres[] = {
    {"121", "Fantasy"}, {"122", "Science Fiction"}, {"123", "Horror"}, {"124", "Historical"},
};

const char* const Publishers[] = {
    "Éditions du Lys Noir", "Kröte &amp; Söhne Verlag", "O&#039;Connell Games", "Studio Ørnskjold",
    "Tamarind Press",       "Northwind/Southwind Publishing", "Gryphon: Works", "Łódź Game Lab",
    "Mythic Ends Ltd.",     "Café Quixote",                   "Wyrd &amp; Weird", "Blue Heron Studio",
};

const char* const Adjectives[] = {
    "Sunken", "Forgotten", "Crimson", "Silent", "Iron",   "Hollow",   "Gilded", "Broken",
    "Verdant", "Frozen",   "Burning", "Hidden", "Ashen",  "Wandering", "Last",  "Drowned",
};

const char* const Nouns[] = {
    "Citadel", "Harbour", "Crown",  "Forest", "Lantern", "Throne",  "Archive", "Bastion",
    "Market",  "Tide",    "Spire",  "Grove",  "Vault",   "Compass", "Reliquary", "Orchard",
};

// Words with letters outside ASCII, in several scripts.
const char* const WorldWords[] = {
    "Schattenbrücke", "Mystères", "Ørnefjell", "Żuławy", "Ångström", "Niño", "Ærøskøbing",
    "Kraków",         "Ξένια",    "Тайга",     "北の森", "Göttergrund", "Sœurs",
};

const char* const Subtitles[] = {
    "A Campaign Setting for Four to Six Players of Any Experience",
    "Collected Adventures, Maps, Handouts and Optional Rules from Ten Years of Play",
    "The Complete Guide to the Northern Reaches, Their Peoples, Gods and Monsters",
    "Revised and Expanded Edition with New Art, Errata and a Foreword by the Authors",
};

// Titles that every library of enough products holds at these positions, so
// that even small test libraries meet the awkward cases.
struct FixedTitle
{
    int index;
    const char* title;
};
const FixedTitle FixedTitles[] = {
    {0, "Dungeons &amp; Drakes: Core Rules"},
    {1, "L&#039;Été des Ombres"},
    {3, "The Warden&#39;s Oath"},
    {5, "Fate? Or Fortune* (Deluxe|Edition)"},
    {7, ".."},
    {8, "Тайга: Северный путь"},
    {11, "北の森 — Kita no Mori"},
    {13, "Ein Fläschchen &lt;Gift&gt;"},
    {17, "Slash/Back\\Slash &amp; \"Quotes\""},
};

// The large files of a library with large files: product position and size.
struct LargeFile
{
    int index;
    qint64 size;
};
// Used only when Options::largeFiles is set: it replaces the first file's size of the products at
// positions 2 and 9.
const LargeFile LargeFiles[] = {{2, 12 * MiB}, {9, 28 * MiB}};

struct ExtraFile
{
    const char* name;
    SampleFile::Kind kind;
};
// Nine candidates; a product takes at most four extras without repeats, so the list never runs
// out.
const ExtraFile ExtraFiles[] = {
    {"Maps & Handouts.zip", SampleFile::Kind::Zip},
    {"Character Sheets (fillable).pdf", SampleFile::Kind::Pdf},
    {"Player's Guide.pdf", SampleFile::Kind::Pdf},
    {"Soundtrack.zip", SampleFile::Kind::Zip},
    {"Region Map.png", SampleFile::Kind::Png},
    {"Errata v1.1.pdf", SampleFile::Kind::Pdf},
    {"Règles rapides.pdf", SampleFile::Kind::Pdf},
    {"Battle Map: Harbour [Night].png", SampleFile::Kind::Png},
    {"Novella.epub", SampleFile::Kind::Epub},
};

// Purchase dates fall between FirstPurchase and LastDate, and modification dates between the
// purchase and LastDate.
const QDateTime FirstPurchase(QDate(2014, 1, 1), QTime(0, 0), Qt::UTC);
const QDateTime LastDate(QDate(2024, 12, 31), QTime(23, 59, 59), Qt::UTC);

QString title(SampleRandom& random, bool longTitle)
{
    QString text;
    // Six patterns: cases 2 and 4 embed HTML entities, and cases 3 and 5 use WorldWords for
    // non-ASCII letters.
    switch (random.below(6)) {
    case 0:
        text = QStringLiteral("The %1 %2").arg(QString::fromUtf8(random.pick(Adjectives)),
                                                QString::fromUtf8(random.pick(Nouns)));
        break;
    case 1:
        text = QStringLiteral("%1 of the %2 %3")
                   .arg(QString::fromUtf8(random.pick(Nouns)), QString::fromUtf8(random.pick(Adjectives)),
                        QString::fromUtf8(random.pick(Nouns)));
        break;
    case 2:
        text = QStringLiteral("%1 &amp; %2").arg(QString::fromUtf8(random.pick(Nouns)),
                                                  QString::fromUtf8(random.pick(Nouns)));
        break;
    case 3:
        text = QStringLiteral("Secrets of %1").arg(QString::fromUtf8(random.pick(WorldWords)));
        break;
    case 4:
        text = QStringLiteral("The Cartographer&#039;s %1").arg(QString::fromUtf8(random.pick(Nouns)));
        break;
    default:
        text = QStringLiteral("%1: The %2 %3")
                   .arg(QString::fromUtf8(random.pick(WorldWords)), QString::fromUtf8(random.pick(Adjectives)),
                        QString::fromUtf8(random.pick(Nouns)));
        break;
    }
    // Only the long form draws a subtitle and the 50% edition suffix, so longTitles shifts every
    // later draw of the same product, from the publisher onwards.
    if (longTitle) {
        text += QStringLiteral(": ") + QString::fromUtf8(random.pick(Subtitles));
        if (random.chance(50))
            text += QStringLiteral(" (%1 Edition, Volume %2)")
                        .arg(QString::fromUtf8(random.pick(Adjectives)))
                        .arg(1 + random.below(9));
    }
    return text;
}

qint64 sizeOf(SampleRandom& random, SampleFile::Kind kind)
{
    switch (kind) {
    case SampleFile::Kind::Pdf:
        // chance(70) keeps most PDFs between 32 KiB and 400 KiB, and the rest go up to 2 MiB.
        return random.chance(70) ? random.between(32 * KiB, 400 * KiB) : random.between(400 * KiB, 2 * MiB);
    case SampleFile::Kind::Epub:
        return random.between(100 * KiB, 1536 * KiB);
    case SampleFile::Kind::Zip:
        return random.between(100 * KiB, 3 * MiB);
    case SampleFile::Kind::Png:
        return random.between(60 * KiB, 800 * KiB);
    }
    // Reached only for a kind value outside the enumerators.
    return 64 * KiB;
}

QDateTime dateBetween(SampleRandom& random, const QDateTime& from, const QDateTime& to)
{
    // span is at least one second, so when from is not before to the draw is between(0, 0) and
    // from itself is returned.
    const qint64 span = std::max<qint64>(from.secsTo(to), 1);
    return from.addSecs(random.between(0, span - 1));
}

} // namespace

int SampleProduct::indexOfBundle(qint64 bundleId) const
{
    // Linear search. makeProduct rejects repeated bundle ids within a product, so the first match
    // is the only one; returns -1 when the id is absent.
    for (int i = 0; i < files.size(); ++i) {
        if (files.at(i).bundleId == bundleId)
            return i;
    }
    return -1;
}

SampleLibrary::Selection SampleLibrary::Selection::fromQuery(const QString& fields, const QString& embed)
{
    Selection selection;
    // With neither list present, the default selection is returned unchanged.
    if (fields.isEmpty() && embed.isEmpty())
        return selection;
    selection.everything = false;
    for (const QString& field : fields.split(QLatin1Char(','), Qt::SkipEmptyParts))
        selection.productFields.insert(field.trimmed());
    // Only members starting with files. or filters. count, stored without that prefix. Example:
    // embed "files.filename, filters.parent_id, other" gives fileFields {filename} and
    // filterFields {parent_id}, and other is ignored.
    for (const QString& item : embed.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString member = item.trimmed();
        if (member.startsWith(QLatin1String("files.")))
            selection.fileFields.insert(member.mid(6));
        else if (member.startsWith(QLatin1String("filters.")))
            selection.filterFields.insert(member.mid(8));
    }
    return selection;
}

SampleLibrary::SampleLibrary() : SampleLibrary(Options()) {}

SampleLibrary::SampleLibrary(const Options& options) : m_options(options)
{
    generate();
}

void SampleLibrary::generate()
{
    // A negative count yields an empty library. Products are made in position order and indexed by
    // id for indexOf.
    const int count = std::max(0, m_options.productCount);
    m_products.reserve(count);
    m_indexById.reserve(count);
    for (int i = 0; i < count; ++i) {
        m_products.append(makeProduct(i));
        m_indexById.insert(m_products.last().productId, i);
    }
}

SampleProduct SampleLibrary::makeProduct(int index) const
{
    // Each product has a stream of its own, so product n is the same in a
    // library of 40 and in one of 20,000.
    SampleRandom random(SampleRandom::mix(m_options.seed * 0x100000001b3ULL + quint64(index)));
    // Every value below is drawn from this stream in order, so adding or moving a draw changes all
    // later fields of every product.
    SampleProduct product;
    // Each position owns a block of eleven ids starting at 100000 + 11 × index, so ids of
    // different positions cannot collide while below(11) stays under 11; index 3 gives 100033 to
    // 100043.
    product.productId = QString::number(100000 + qint64(index) * 11 + random.below(11));
    // contentSeed feeds SampleContent's file keys and the cover image.
    product.contentSeed = random.next();
    product.title = title(random, m_options.longTitles);
    // The random title has already been drawn, so a fixed title leaves every later draw exactly as
    // it would be without the override.
    for (const FixedTitle& fixed : FixedTitles) {
        if (fixed.index == index)
            product.title = QString::fromUtf8(fixed.title);
    }
    product.publisher = QString::fromUtf8(random.pick(Publishers));
    // A quarter of products have no rule system; ruleSystemId then stays empty and productJson
    // lists only the genre filter.
    if (random.chance(75)) {
        const Filter& system = random.pick(RuleSystems);
        product.ruleSystemId = QString::fromLatin1(system.id);
        product.ruleSystem = QString::fromUtf8(system.name);
    }
    const Filter& genre = random.pick(Genres);
    product.genreId = QString::fromLatin1(genre.id);
    product.genre = QString::fromUtf8(genre.name);
    const QDateTime purchased = dateBetween(random, FirstPurchase, LastDate);
    product.datePurchased = storeDate(purchased);

    const int roll = random.below(100);
    // Cumulative cut-offs: 35% of products get one file, 25% two, 20% three, 12% four and 8% five.
    const int fileCount = roll < 35 ? 1 : roll < 60 ? 2 : roll < 80 ? 3 : roll < 92 ? 4 : 5;
    QVector<int> extras;
    for (int i = 0; i < int(std::size(ExtraFiles)); ++i)
        extras.append(i);
    QSet<qint64> bundles;
    for (int f = 0; f < fileCount; ++f) {
        SampleFile file;
        if (f == 0) {
            file.kind = SampleFile::Kind::Pdf;
            // The first file is always a PDF named after the decoded title, cut to 80 characters.
            file.fileName = SampleContent::plainText(product.title).left(80) + QStringLiteral(".pdf");
        } else {
            // takeAt removes the pick, so a product never gets the same extra twice.
            const int pick = extras.takeAt(random.below(extras.size()));
            file.kind = ExtraFiles[pick].kind;
            file.fileName = QString::fromUtf8(ExtraFiles[pick].name);
        }
        // Redraws until the bundle id is new within this product; ids are not compared across
        // products.
        do {
            file.bundleId = random.between(10000, 999999);
        } while (bundles.contains(file.bundleId));
        bundles.insert(file.bundleId);
        file.targetSize = sizeOf(random, file.kind);
        // Non-PDF files have a pageCount of 0.
        file.pageCount = file.kind == SampleFile::Kind::Pdf ? int(random.between(3, 12)) : 0;
        file.lastModified = dateBetween(random, purchased, LastDate);
        product.files.append(file);
    }
    // Applied after all draws, so these overrides change no other field.
    if (m_options.largeFiles) {
        for (const LargeFile& large : LargeFiles) {
            if (large.index == index)
                product.files[0].targetSize = large.size;
        }
    }
    // leadingFileSizes is applied last, so it wins over largeFiles for the same position.
    if (index < m_options.leadingFileSizes.size()) {
        product.files[0].targetSize = m_options.leadingFileSizes.at(index);
        // The fewest pages: a book of a dozen pages alone is larger than the
        // small files a transfer benchmark asks for, and would not be padded
        // down to their size.
        product.files[0].pageCount = 3;
    }
    return product;
}

int SampleLibrary::indexOf(const QString& productId) const
{
    return m_indexById.value(productId, -1);
}

QJsonObject SampleLibrary::productJson(int index, const QString& siteUrl) const
{
    return productJson(index, siteUrl, Selection());
}

QJsonObject SampleLibrary::productJson(int index, const QString& siteUrl, const Selection& selection) const
{
    // index must be a valid position; indexOf returns -1 for an unknown id, and that has to be
    // checked before calling.
    const SampleProduct& p = m_products.at(index);
    const auto wanted = [&selection](const char* field) {
        return selection.everything || selection.productFields.contains(QLatin1String(field));
    };
    // The ids and the archive flag come whatever the fields ask.
    QJsonObject object{{QStringLiteral("products_id"), p.productId}, {QStringLiteral("is_archived"), QStringLiteral("0")}};
    if (wanted("products_name"))
        object.insert(QStringLiteral("products_name"), p.title);
    if (wanted("publishers_name"))
        object.insert(QStringLiteral("publishers_name"), p.publisher);
    if (wanted("cover_url_fullsize"))
        object.insert(QStringLiteral("cover_url_fullsize"), siteUrl + coverPath(p));
    if (wanted("products_thumbnail100"))
        object.insert(QStringLiteral("products_thumbnail100"), siteUrl + thumbnailPath(p));
    if (wanted("date_purchased"))
        object.insert(QStringLiteral("date_purchased"), p.datePurchased);
    // With exactChecksums, fileSize generates each file's content to learn its real size. It is
    // cached per description afterwards, but the first listing of large files is costly.
    if (wanted("products_filesize")) {
        qint64 total = 0;
        for (int f = 0; f < p.files.size(); ++f)
            total += fileSize(index, f);
        // Inserted as a double because JSON numbers are doubles, which is exact up to 2^53 bytes.
        object.insert(QStringLiteral("products_filesize"), double(total));
    }
    // The files array appears when everything is selected or any files. member was embedded, and
    // each file then keeps only its requested fields.
    if (selection.everything || !selection.fileFields.isEmpty()) {
        QJsonArray files;
        for (int f = 0; f < p.files.size(); ++f)
            files.append(fileJson(index, f, selection));
        object.insert(QStringLiteral("files"), files);
    }
    if (selection.everything || !selection.filterFields.isEmpty()) {
        const auto filter = [&selection](const QString& id, const QString& name, const char* parent) {
            QJsonObject item;
            const auto wantedFilter = [&selection](const char* field) {
                return selection.everything || selection.filterFields.contains(QLatin1String(field));
            };
            if (wantedFilter("filters_id"))
                item.insert(QStringLiteral("filters_id"), id);
            if (wantedFilter("filters_name"))
                item.insert(QStringLiteral("filters_name"), name);
            if (wantedFilter("parent_id"))
                item.insert(QStringLiteral("parent_id"), QString::fromLatin1(parent));
            return item;
        };
        // The genre comes first: the rule system is the first filter under
        // parent 30, not the first filter.
        QJsonArray filters{filter(p.genreId, p.genre, "12")};
        // Products without a rule system list only the genre.
        if (!p.ruleSystemId.isEmpty())
            filters.append(filter(p.ruleSystemId, p.ruleSystem, "30"));
        object.insert(QStringLiteral("filters"), filters);
    }
    return object;
}

QJsonObject SampleLibrary::fileJson(int product, int file, const Selection& selection) const
{
    const SampleFile& f = m_products.at(product).files.at(file);
    const auto wanted = [&selection](const char* field) {
        return selection.everything || selection.fileFields.contains(QLatin1String(field));
    };
    // bundle_id is always present, whatever the selection asks.
    QJsonObject object{{QStringLiteral("bundle_id"), double(f.bundleId)}};
    if (wanted("filename"))
        object.insert(QStringLiteral("filename"), f.fileName);
    if (wanted("last_modified"))
        object.insert(QStringLiteral("last_modified"), storeDateTime(f.lastModified));
    if (wanted("raw_filesize_bytes"))
        object.insert(QStringLiteral("raw_filesize_bytes"), double(fileSize(product, file)));
    if (wanted("checksums"))
        object.insert(QStringLiteral("checksums"), checksumsJson(product, file));
    return object;
}

QJsonArray SampleLibrary::checksumsJson(int product, int file) const
{
    const SampleFile& f = m_products.at(product).files.at(file);
    // One checksum entry per file, dated by the file's lastModified in the space-separated store
    // date format.
    return QJsonArray{QJsonObject{{QStringLiteral("checksum"), checksum(product, file)},
                                  {QStringLiteral("checksum_date"), storeDate(f.lastModified)}}};
}

QString SampleLibrary::checksum(int product, int file) const
{
    const SampleProduct& p = m_products.at(product);
    // In exact mode this is the MD5 of the generated bytes, computed once per process per
    // description. Otherwise it is an MD5 of the description, the same shape but needing no
    // content.
    if (m_options.exactChecksums)
        return SampleContent::digest(p, p.files.at(file)).md5;
    return SampleContent::describedChecksum(p, p.files.at(file));
}

qint64 SampleLibrary::fileSize(int product, int file) const
{
    const SampleProduct& p = m_products.at(product);
    // This agrees with checksum: exact mode reports the bytes actually generated, which can exceed
    // targetSize, as with a PNG image larger than its target.
    if (m_options.exactChecksums)
        return SampleContent::digest(p, p.files.at(file)).size;
    return p.files.at(file).targetSize;
}

QString SampleLibrary::coverPath(const SampleProduct& product)
{
    // A path only; productJson adds the site URL in front.
    return QStringLiteral("/images/products/%1/cover-fullsize.png").arg(product.productId);
}

QString SampleLibrary::thumbnailPath(const SampleProduct& product)
{
    return QStringLiteral("/images/products/%1/thumbnail-100.png").arg(product.productId);
}

void SampleLibrary::publishUpdate(int product, int file)
{
    SampleFile& f = m_products[product].files[file];
    // The revision feeds both the content key and the description digest, so the file's bytes, its
    // exact size and its checksum all change. Cached digests of the old revision stay but are no
    // longer looked up.
    ++f.revision;
    // lastModified moves one day later so the file reads as newer; it is not part of the digest.
    f.lastModified = f.lastModified.addDays(1);
}

QString SampleLibrary::storeDateTime(const QDateTime& utc)
{
    // Formats the value as given and appends a +00:00 offset, so the argument must already be in
    // UTC.
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("+00:00");
}

QString SampleLibrary::storeDate(const QDateTime& utc)
{
    // Space-separated date and time without an offset, the form used for purchase and checksum
    // dates.
    return utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
