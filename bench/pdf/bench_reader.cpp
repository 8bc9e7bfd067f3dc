// The reader's core on a book of many pages: from opening the file to the
// first page's image, handing a cached page to the scene, counting the hits
// of a common word over all pages, and resident memory while scrolling
// through the whole book. Messages go to a day log in a temporary folder, as
// the program writes them by default (one line per page image asked for).
//
// Beside the count, the engine's own text extraction of every page is timed
// on this thread, without the reader around it: the floor that the count
// cannot go below, since it needs every page's text.
//
//     bench_reader [--pages N] [--runs N]
//
// Ends with one line naming each goal met or missed; exits non-zero when one
// was missed.

#include "benchbook.h"
#include "benchfigures.h"
#include "benchgoals.h"
#include "pagescache.h"
#include "pdfdocumentdatamodel.h"
#include "pdfimageprovider.h"
#include "pdfsearchengine.h"
#include "programlog.h"
#include "qpdfium.h"
#include "readerobjects.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <memory>
#include <vector>

namespace
{

constexpr double FirstPageGoalMs = 150;
// Measured at about 0.02-0.03 ms, most of it the log line; a cache look-up
// and an implicitly shared image are a few microseconds. A copy of the 3 MB
// page image alone takes about 0.2 ms here, a render several milliseconds.
constexpr double CachedPageGoalMs = 0.1;
constexpr double CountGoalMs = 1000;
constexpr int CellWidth = 800;
// A small bound, so that memory would visibly grow past it if it did not hold.
constexpr qint64 CacheByteLimit = 48LL * 1024 * 1024;
// What the engine and the allocator may keep beyond the cache.
constexpr qint64 MemorySlackKb = 48 * 1024;
constexpr int WaitMs = 60000;
// The model's page address is this prefix and the id the provider is asked for.
constexpr int ImageAddressPrefixLength = sizeof("image://pdf/") - 1;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

using Reader = ReaderObjects;

// Runs the event loop until the page is announced; false on a time-out.
bool waitForPage(PdfImageProvider& provider, int page)
{
    QEventLoop loop;
    bool ready = false;
    QObject::connect(&provider, &PdfImageProvider::aPageIsReady, &loop, [&](uint16_t announced) {
        if (announced == page) {
            ready = true;
            loop.quit();
        }
    });
    QTimer::singleShot(WaitMs, &loop, &QEventLoop::quit);
    if (!provider.isPageImageCached(PdfDocumentDataModel::makePageId(page)))
        loop.exec();
    return ready || provider.isPageImageCached(PdfDocumentDataModel::makePageId(page));
}

// Milliseconds from opening the book to the first page's image in hand.
double firstPage(const QString& book)
{
    Reader reader;
    QElapsedTimer timer;
    timer.start();
    reader.provider->switchToBook(book);
    reader.provider->setFilename(book);
    reader.provider->setCurrentCellWidth(CellWidth);
    reader.model->updateModel();
    const QModelIndex first = reader.model->index(0);
    if (reader.model->data(first, PdfDocumentDataModel::PageLinkRole).toString().isEmpty()
        && !waitForPage(*reader.provider, 0))
        return -1;
    QSize size;
    const QImage image = reader.provider->requestImage(
        reader.model->data(first, PdfDocumentDataModel::PageLinkRole).toString().mid(ImageAddressPrefixLength), &size, QSize());
    return image.isNull() ? -1 : timer.nsecsElapsed() / 1e6;
}

// Milliseconds for the model's address of a cached page and its image.
double cachedPage(Reader& reader)
{
    constexpr int Calls = 2000;
    const QModelIndex row = reader.model->index(0);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Calls; ++i) {
        const QString link = reader.model->data(row, PdfDocumentDataModel::PageLinkRole).toString();
        QSize size;
        if (link.isEmpty() || reader.provider->requestImage(link.mid(ImageAddressPrefixLength), &size, QSize()).isNull())
            return -1;
    }
    return timer.nsecsElapsed() / 1e6 / Calls;
}

// Milliseconds to count the word over all pages, no page text read before.
double count(Reader& reader, const QString& book, int* hits)
{
    reader.provider->setFilename(book); // the texts read before go
    reader.model->updateModel();
    QEventLoop loop;
    *hits = -1;
    const auto connection = QObject::connect(reader.engine, &PdfSearchEngine::searchResults, &loop, [&](int n) {
        *hits = n;
        loop.quit();
    });
    QTimer::singleShot(WaitMs, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    reader.engine->doSearch(QStringLiteral("lorem"));
    loop.exec();
    QObject::disconnect(connection);
    return *hits < 0 ? -1 : timer.nsecsElapsed() / 1e6;
}

// Milliseconds for the engine to give the text of every page, one page
// loaded at a time, as the count does but with nothing around it.
double engineTexts(const QString& book, int* characters)
{
    QElapsedTimer timer;
    timer.start();
    QPdfium document(book, QString());
    *characters = 0;
    for (int page = 0; page < document.pageCount(); ++page)
        *characters += document.page(page).text().size();
    return document.isValid() ? timer.nsecsElapsed() / 1e6 : -1;
}

struct Memory
{
    qint64 rssAfterFirstKb = -1;
    qint64 rssAfterAllKb = -1;
    qint64 largestCacheBytes = 0;
};

// Scrolls page by page through the book as the scene would.
Memory scroll(Reader& reader, int pages)
{
    Memory memory;
    reader.provider->setPageCacheByteLimit(CacheByteLimit);
    reader.provider->setVisiblePageCount(2);
    const std::shared_ptr<PagesCache> cache = reader.provider->activePagesCache();
    const int firstStretch = std::min(pages, 50);
    for (int page = 0; page < pages; ++page) {
        const QString link =
            reader.model->data(reader.model->index(page), PdfDocumentDataModel::PageLinkRole).toString();
        if (link.isEmpty())
            waitForPage(*reader.provider, page);
        {
            std::lock_guard<std::mutex> lock(reader.provider->pageCacheMutex());
            memory.largestCacheBytes = std::max(memory.largestCacheBytes, cache->bytes());
        }
        if (page + 1 == firstStretch)
            memory.rssAfterFirstKb = statusKb("VmRSS");
    }
    memory.rssAfterAllKb = statusKb("VmRSS");
    return memory;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    int pages = 500;
    int runs = 5;
    const QStringList arguments = application.arguments();
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--pages"))
            pages = std::max(1, arguments.at(i + 1).toInt());
        else if (arguments.at(i) == QLatin1String("--runs"))
            runs = std::max(1, arguments.at(i + 1).toInt());
    }
    QTemporaryDir dir;
    ProgramLog log(dir.path());
    const QString book = dir.filePath(QStringLiteral("book.pdf"));
    if (!dir.isValid() || !writeBook(book, pages)) {
        out() << "could not write the book\n";
        return 1;
    }
    out() << "Reader core, a book of " << pages << " pages, cell " << CellWidth << " px, median of " << runs
          << " runs\n";

    std::vector<double> firsts;
    for (int run = 0; run < runs; ++run)
        firsts.push_back(firstPage(book));
    const double first = median(firsts);
    // Before the reader below starts its threads: the engine serves one thread at a time.
    std::vector<double> engineCounts;
    int characters = 0;
    for (int run = 0; run < runs; ++run)
        engineCounts.push_back(engineTexts(book, &characters));
    const double engine = median(engineCounts);

    Reader reader;
    reader.provider->switchToBook(book);
    reader.provider->setFilename(book);
    reader.provider->setCurrentCellWidth(CellWidth);
    reader.model->updateModel();
    reader.model->data(reader.model->index(0), PdfDocumentDataModel::PageLinkRole);
    waitForPage(*reader.provider, 0);
    std::vector<double> cachedTimes;
    for (int run = 0; run < runs; ++run)
        cachedTimes.push_back(cachedPage(reader));
    const double cached = median(cachedTimes);
    // The same without the log line each call writes, to show its share.
    Logger::setLoggingEnabled(false);
    std::vector<double> unloggedTimes;
    for (int run = 0; run < runs; ++run)
        unloggedTimes.push_back(cachedPage(reader));
    Logger::setLoggingEnabled(true);
    const double unlogged = median(unloggedTimes);

    std::vector<double> counts;
    int hits = -1;
    for (int run = 0; run < runs; ++run)
        counts.push_back(count(reader, book, &hits));
    const double counted = median(counts);

    reader.provider->setFilename(book);
    reader.provider->setCurrentCellWidth(CellWidth);
    reader.model->updateModel();
    const Memory memory = scroll(reader, pages);

    BenchGoals goals;
    out() << "  open to the first page's image: " << QString::number(first, 'f', 1) << " ms; goal under "
          << FirstPageGoalMs << " ms: "
          << goals.judge(QStringLiteral("first page under 150 ms"), first >= 0 && first < FirstPageGoalMs) << "\n";
    out() << "  cached page to the scene:        " << QString::number(cached, 'f', 4) << " ms; goal under "
          << CachedPageGoalMs << " ms: "
          << goals.judge(QStringLiteral("cached page under 0.1 ms"), cached >= 0 && cached < CachedPageGoalMs)
          << "\n";
    out() << "    of which the log line it writes: " << QString::number(cached - unlogged, 'f', 4) << " ms\n";
    out() << "  count \"lorem\" over all pages:    " << QString::number(counted, 'f', 1) << " ms (" << hits
          << " hits); goal under " << CountGoalMs << " ms: "
          << goals.judge(QStringLiteral("count over all pages under 1 s"), counted >= 0 && counted < CountGoalMs)
          << "\n";
    out() << "    the engine's text of every page alone, on one thread: " << QString::number(engine, 'f', 1)
          << " ms (" << characters << " characters); the count's time beyond it: "
          << QString::number(counted - engine, 'f', 1) << " ms\n";
    const qint64 growthKb = memory.rssAfterAllKb - memory.rssAfterFirstKb;
    const bool memoryMet = memory.largestCacheBytes <= CacheByteLimit && memory.rssAfterFirstKb > 0
                           && growthKb < MemorySlackKb;
    out() << "  scrolling all pages: cache at most " << memory.largestCacheBytes / 1024 / 1024
          << " MiB (bound " << CacheByteLimit / 1024 / 1024 << " MiB); resident " << memory.rssAfterFirstKb / 1024
          << " MiB after 50 pages, " << memory.rssAfterAllKb / 1024 << " MiB after all; goal: cache within its"
          << " bound and growth under " << MemorySlackKb / 1024 << " MiB: "
          << goals.judge(QStringLiteral("memory bounded while scrolling"), memoryMet) << "\n";
    return goals.finish(out());
}
