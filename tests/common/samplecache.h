#pragma once

// Library caches of realistic libraries for tests and benchmarks: the store
// simulator's deterministic sample library (link `samplelibrary`), taken
// through a product the way a refresh takes it, then given the local state a
// library in use has: every file state in turn, local names, checksums,
// partial and complete sizes, error texts, New badges and downloaded dates.

#include "libraryfile.h"
#include "libraryitem.h"
#include "samplelibrary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace SampleCache {

// The sample library the caches, tests and benchmarks share: no large files,
// checksums not computed from contents, long titles.
inline SampleLibrary::Options options(int count, quint64 seed = 7)
{
    SampleLibrary::Options options;
    options.seed = seed;
    options.productCount = count;
    options.largeFiles = false;
    options.exactChecksums = false;
    options.longTitles = true;
    return options;
}

inline QJsonArray products(int count, const QString& libraryFolder, quint64 seed = 7)
{
    const SampleLibrary sample(options(count, seed));
    const QDateTime now = QDateTime::currentDateTime();

    QJsonArray products;
    int fileNumber = 0;
    for (int i = 0; i < sample.productCount(); ++i) {
        const SampleProduct& source = sample.product(i);
        const QJsonObject reply = sample.productJson(i, QStringLiteral("https://cdn.tamarindhall.example"));
        LibraryItem item;
        item.setProductId(source.productId);
        item.setTitle(decodeHtmlEntities(source.title));
        item.setDatePurchased(source.datePurchased);
        item.onTitleInfoReceived(true, reply);
        item.onFiltersInfoReceived(true, reply);
        if (i % 50 == 0)
            item.setNewBadgeTime(now.addSecs(-3600 * (i % 30)));

        QJsonObject product = item.serialize().toObject();
        QJsonArray files = product.value(QStringLiteral("files")).toArray();
        bool anyDownloaded = false;
        for (int f = 0; f < files.size(); ++f) {
            QJsonObject record = files.at(f).toObject();
            const auto state = static_cast<LibraryFile::Status>(fileNumber++ % 8);
            const qint64 size = qint64(record.value(QStringLiteral("totalSize")).toDouble());
            const QString name = record.value(QStringLiteral("serverFileName")).toString();
            const QJsonArray hashes =
                QJsonDocument::fromJson(record.value(QStringLiteral("hashesMap")).toString().toUtf8())
                    .object()
                    .value(QStringLiteral("hashes"))
                    .toArray();
            const QString hash = hashes.isEmpty() ? QString()
                                                  : hashes.first().toObject().value(QStringLiteral("hash")).toString();
            if (state != LibraryFile::Remote) {
                record.insert(QStringLiteral("status"), int(state));
                record.insert(QStringLiteral("localDir"), libraryFolder);
            }
            switch (state) {
            case LibraryFile::Local:
            case LibraryFile::Downloaded:
            case LibraryFile::UpdateAvailable:
                record.insert(QStringLiteral("localFileName"), LibraryFile::sanitizeFileNamePart(name));
                record.insert(QStringLiteral("localFileHash"), hash);
                record.insert(QStringLiteral("localLastModified"), record.value(QStringLiteral("lastModified")));
                record.insert(QStringLiteral("downloadedSize"), double(size));
                record.insert(QStringLiteral("dlSize"), double(size));
                anyDownloaded = true;
                break;
            case LibraryFile::Queued:
            case LibraryFile::Downloading:
            case LibraryFile::DownloadPaused:
                record.insert(QStringLiteral("downloadedSize"), double(size / 3));
                record.insert(QStringLiteral("dlSize"), double(size));
                break;
            case LibraryFile::DownloadError:
                record.insert(QStringLiteral("errorMessage"), QStringLiteral("Download error: hash doesn't match."));
                break;
            default:
                break;
            }
            files[f] = record;
        }
        product.insert(QStringLiteral("files"), files);
        if (anyDownloaded)
            product.insert(QStringLiteral("downloadedDate"),
                           now.addDays(-(i % 400)).toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")));
        products.append(product);
    }
    return products;
}

// The products with their cover and thumbnail addresses on the given site
// (a store simulator's), instead of the sample's unreachable host.
inline void serveCoversFrom(QJsonArray& products, const QString& site)
{
    for (int i = 0; i < products.size(); ++i) {
        QJsonObject product = products.at(i).toObject();
        for (const char* key : {"coverURL", "thumbURL"}) {
            QString address = product.value(QLatin1String(key)).toString();
            address.replace(QStringLiteral("https://cdn.tamarindhall.example"), site);
            product.insert(QLatin1String(key), address);
        }
        products[i] = product;
    }
}

// The products encoded as a cache file of the given format.
inline QByteArray encode(const QJsonArray& products, bool binary)
{
    const QJsonDocument document(products);
    if (!binary)
        return document.toJson(QJsonDocument::Indented);
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return document.toBinaryData();
    QT_WARNING_POP
}

} // namespace SampleCache
