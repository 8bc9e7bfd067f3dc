#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QVector>

// A deterministic purchase library for the store simulator and the
// benchmarks: the same options always give the same products, files, dates,
// checksums and file contents.
//
// Names are kept as the store sends them: titles, publishers and rule systems
// may hold HTML entities ("&amp;", "&#039;", "&#39;"), non-ASCII letters and
// characters that the client replaces in folder and file names.

// One downloadable file of a product. Together with its product it describes
// the file's content completely (see SampleContent).
struct SampleFile
{
    enum class Kind
    {
        Pdf,
        Epub,
        Zip,
        Png,
    };

    QString fileName;
    Kind kind = Kind::Pdf;
    qint64 bundleId = 0;   // unique within the product
    qint64 targetSize = 0; // the content's size (PDFs and images are padded to it)
    int pageCount = 0;     // PDFs only
    int revision = 0;      // a publisher's update raises it: new content, new dates
    QDateTime lastModified; // UTC, whole seconds
};

struct SampleProduct
{
    QString productId;      // digits
    QString title;          // "products_name" as sent
    QString publisher;      // "publishers_name" as sent
    QString ruleSystem;     // "filters_name" of the filter under parent 30; empty: none
    QString ruleSystemId;
    QString genre;          // a filter under another parent
    QString genreId;
    QString datePurchased;  // "yyyy-MM-dd hh:mm:ss"
    quint64 contentSeed = 0;
    QVector<SampleFile> files;

    int indexOfBundle(qint64 bundleId) const;
};

class SampleLibrary
{
public:
    struct Options
    {
        quint64 seed = 1;
        int productCount = 40;
        // A few files of tens of megabytes among the first products.
        bool largeFiles = true;
        // Real MD5 checksums of the contents (computed at first use and kept
        // for the process). Off, the checksums are digests of the files'
        // descriptions: as cheap as the rest of the listing, for libraries
        // that are listed but never downloaded (benchmarks of 20,000
        // products); downloads from such a library fail their checksum.
        bool exactChecksums = true;
        // Titles of up to about 200 characters.
        bool longTitles = false;
        // Sizes of the first file of the first products, in product order,
        // in place of their own sizes and of the large files (transfer
        // benchmarks); empty: none. Those files have three pages, so sizes
        // down to 16 KiB are met exactly.
        QVector<qint64> leadingFileSizes;
    };

    // Which members of the product objects a listing holds: the library
    // pages name them in their "fields" and "embed" queries; everything when
    // neither is given.
    struct Selection
    {
        bool everything = true;
        QSet<QString> productFields;
        QSet<QString> fileFields;
        QSet<QString> filterFields;

        static Selection fromQuery(const QString& fields, const QString& embed);
    };

    SampleLibrary();
    explicit SampleLibrary(const Options& options);

    const Options& options() const { return m_options; }
    int productCount() const { return m_products.size(); }
    const QVector<SampleProduct>& products() const { return m_products; }
    const SampleProduct& product(int index) const { return m_products.at(index); }
    // -1 when no product has the id.
    int indexOf(const QString& productId) const;

    // The product in the store's JSON form. siteUrl prefixes the cover and
    // thumbnail paths ("http://127.0.0.1:8080").
    QJsonObject productJson(int index, const QString& siteUrl, const Selection& selection) const;
    QJsonObject productJson(int index, const QString& siteUrl) const;
    QJsonObject fileJson(int product, int file, const Selection& selection) const;
    // The "checksums" array of a file: one entry for its current content.
    QJsonArray checksumsJson(int product, int file) const;
    QString checksum(int product, int file) const;
    // The exact size of the content ("raw_filesize_bytes").
    qint64 fileSize(int product, int file) const;

    // Paths on the simulator's site of the cover and the thumbnail.
    static QString coverPath(const SampleProduct& product);
    static QString thumbnailPath(const SampleProduct& product);

    // A publisher's update of one file: newer "last_modified", new content
    // and therefore a new checksum dated with it.
    void publishUpdate(int product, int file);

    // "yyyy-MM-ddThh:mm:ss+00:00", the store's form of "last_modified".
    static QString storeDateTime(const QDateTime& utc);
    // "yyyy-MM-dd hh:mm:ss", the form of purchase and checksum dates.
    static QString storeDate(const QDateTime& utc);

private:
    void generate();
    SampleProduct makeProduct(int index) const;

    Options m_options;
    QVector<SampleProduct> m_products;
    QHash<QString, int> m_indexById;
};
