/*
 * Writes, when constructed, the books the reader scene tests open, under a "books" folder of the
 * test root (the system temporary folder unless the environment variable names another), and
 * starts a store simulator with a one-product library. Most books come from two writer helpers;
 * the locked one is an encrypted copy of the main book, and the damaged one is a plain text file.
 * The fixture is ready only when every file was written and the simulator runs. It is made through
 * a factory registered with SceneTestFixtures under "readerFixture", and it captures warnings only
 * from the first complaints() call on.
 */
#include "readerfixture.h"

#include "pdfwriter.h"
#include "scenetestfixtures.h"
#include "teststore.h"
#include "testpdfs.h"
#include "warningcapture.h"

#include <QDir>
#include <QFile>

namespace
{

// Twelve pages of 612 x 792 with a label, a line of filler, the needles of pages 3 and 7, a link
// on page 0 and a filled rectangle; true when the writer finishes.
bool writeBook(const QString& path, const std::vector<PdfWriter::OutlineEntry>& outline)
{
    // Creates the parent folder first, for the books in folders that do not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    PdfWriter writer;
    writer.open(path);
    for (int page = 0; page < 12; ++page) {
        writer.beginPage(612, 792);
        writer.drawText(72, 720, 24, QStringLiteral("Page %1").arg(page + 1));
        writer.drawText(72, 680, 12, QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit."));
        // Two needles far apart on one page and one on another, for searches with several hits.
        if (page == 3) {
            writer.drawText(72, 600, 12, QStringLiteral("A needle in the first line."));
            writer.drawText(72, 300, 12, QStringLiteral("Another needle far below."));
        }
        if (page == 7)
            writer.drawText(72, 500, 12, QStringLiteral("The last needle."));
        if (page == 0)
            writer.addUriLink(QRectF(72, 400, 300, 40), QStringLiteral("https://example.org/reader"));
        writer.fillRect(QRectF(72, 100, 468, 120), PdfWriter::Rgb{0.85, 0.9, 1.0});
        writer.endPage();
    }
    // Set after the pages; outline entries use 0-based page numbers.
    writer.setOutline(outline);
    return writer.finish();
}

// 12 pages with the word "needle" in the first line of each.
bool writeNeedleOnEveryPage(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    PdfWriter writer;
    writer.open(path);
    for (int page = 0; page < 12; ++page) {
        writer.beginPage(612, 792);
        // The needle line is drawn at 740, above the page label at 400.
        writer.drawText(72, 740, 12, QStringLiteral("A needle on page %1.").arg(page + 1));
        writer.drawText(72, 400, 24, QStringLiteral("Page %1").arg(page + 1));
        writer.endPage();
    }
    return writer.finish();
}

PdfWriter::OutlineEntry entry(const QString& title, int page)
{
    PdfWriter::OutlineEntry e;
    e.title = title;
    e.page = page;
    return e;
}

// The factory is registered during static initialisation of this file; the flag only gives the
// call a place.
[[maybe_unused]] const bool registered = SceneTestFixtures::add("readerFixture", [](QObject* parent) -> QObject* {
    return new ReaderFixture(parent);
});

} // namespace

ReaderFixture::ReaderFixture(QObject* parent)
    : QObject(parent), m_store(std::make_unique<TestStore>(TestStore::smallLibrary(1)))
{
    const QDir root(qEnvironmentVariable("TAMARINDHALL_TEST_ROOT", QDir::tempPath()) + QStringLiteral("/books"));
    m_book = root.filePath(QStringLiteral("first/Campaign Guide.pdf"));
    m_sameNameBook = root.filePath(QStringLiteral("second/Campaign Guide.pdf"));
    m_otherBook = root.filePath(QStringLiteral("first/Bestiary.pdf"));
    m_damaged = root.filePath(QStringLiteral("first/Notes.pdf"));
    m_locked = root.filePath(QStringLiteral("first/Locked.pdf"));
    m_remoteImageTitle = root.filePath(QStringLiteral("first/Image Title.pdf"));
    m_needleOnEveryPage = root.filePath(QStringLiteral("first/Needles.pdf"));
    m_longContents = root.filePath(QStringLiteral("first/Long Contents.pdf"));
    // An address on the simulator, so that fetching the outline image would show up in
    // storeRequests().
    m_remoteImageAddress = m_store->simulator().url(QStringLiteral("/outline-image.png")).toString();

    PdfWriter::OutlineEntry chapter1 = entry(QStringLiteral("Chapter 1"), 0);
    chapter1.children = {entry(QStringLiteral("Section 1.1"), 2), entry(QStringLiteral("Section 1.2"), 5)};
    const std::vector<PdfWriter::OutlineEntry> outline{chapter1, entry(QStringLiteral("Chapter 2"), 9)};
    std::vector<PdfWriter::OutlineEntry> longOutline;
    for (int n = 1; n <= 40; ++n)
        longOutline.push_back(entry(QStringLiteral("Entry %1").arg(n), (n - 1) % 12));
    // The && chain stops at the first failure: later books are not written, and ok stays false.
    bool ok = writeBook(m_book, outline) && writeBook(m_sameNameBook, outline) && writeBook(m_otherBook, {})
              && writeBook(m_longContents, longOutline);
    // Titles holding markup, an image tag and an entity.
    ok = ok && writeBook(m_remoteImageTitle,
                         {entry(QStringLiteral("<img src=\"%1\"> Pictures").arg(m_remoteImageAddress), 1),
                          entry(QStringLiteral("<b>Bold</b> &amp; plain"), 2)});
    QFile text(m_damaged);
    // A text file under a .pdf name.
    ok = ok && text.open(QIODevice::WriteOnly) && text.write("Just some words, not a PDF at all.\n") > 0;
    text.close();
    // The locked book is made from m_book, so that book must be written first.
    ok = ok && TestPdfs::encrypt(m_book, m_locked) && writeNeedleOnEveryPage(m_needleOnEveryPage);
    m_ready = ok && m_store->isRunning();
}

ReaderFixture::~ReaderFixture() = default;

QStringList ReaderFixture::complaints() const
{
    // Put in front of the test framework's handler, which is installed only
    // once the test functions run.
    if (!m_complaints)
        m_complaints = std::make_unique<WarningCapture>(WarningCapture::ErrorLinesToo);
    // Returns what has been captured since the last take.
    return WarningCapture::take();
}

int ReaderFixture::storeRequests() const
{
    // Counts every request in the simulator's log.
    return m_store->simulator().requestLog().size();
}
