// The writer's files must read back in independent PDF tools (poppler's
// pdfinfo, pdftotext and pdftohtml; qpdf) with exactly what they were given.

#include "pdfwriter.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using Entry = PdfWriter::OutlineEntry;
using Target = PdfWriter::OutlineTarget;
using Outline = std::vector<Entry>;
// Registered so that outline lists can be a data column.
Q_DECLARE_METATYPE(Outline)

namespace
{

// Waits up to 120000 ms (two minutes), then returns whatever the program wrote to standard output,
// even after a failure or a timeout. With exitCode given, it stores the exit code, or -1 if the
// program crashed. Without it, a crash or a non-zero exit is only warned about, together with the
// program's standard error.
QByteArray run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        qWarning() << program << "did not finish";
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qWarning() << program << arguments << process.readAllStandardError();
    return process.readAllStandardOutput();
}

QString pdfinfoField(const QString& path, const QString& field)
{
    const QString info = QString::fromUtf8(run("pdfinfo", {path}));
    // pdfinfo prints one "Field: value" pair per line. MultilineOption anchors ^ and $ at each
    // line, so "Pages:   3" yields "3", and a missing field yields an empty string.
    const QRegularExpression line("^" + QRegularExpression::escape(field) + ":\\s*(.*)$",
                                  QRegularExpression::MultilineOption);
    return line.match(info).captured(1).trimmed();
}

// The defaults describe an entry with no address, no children and no forced UTF-16 title, pointing
// at page index 0.
Entry entry(const QString& title, Target target, int page = 0, const QString& address = QString(),
            std::vector<Entry> children = {}, bool utf16 = false)
{
    Entry e;
    e.title = title;
    e.target = target;
    e.page = page;
    e.address = address;
    e.children = std::move(children);
    e.utf16 = utf16;
    return e;
}

// "title@page" per entry, children in brackets; page 0 when the entry leads
// to no page. The same shape is read back from pdftohtml's outline.
QString describe(const Outline& entries)
{
    QStringList parts;
    for (const Entry& e : entries) {
        // Page and GoToAction entries lead to a page. Their zero-based page plus one matches
        // pdftohtml's page numbers, so page 2 reads "1.1@3"; other targets read "@0".
        const bool toPage = e.target == Target::Page || e.target == Target::GoToAction;
        QString part = e.title + '@' + QString::number(toPage ? e.page + 1 : 0);
        if (!e.children.empty())
            part += '[' + describe(e.children) + ']';
        parts << part;
    }
    return parts.join(',');
}

QString describeXmlOutline(QXmlStreamReader& xml)
{
    // Positioned just after an <outline> start tag.
    QStringList parts;
    // A page attribute missing from an item reads as 0. A nested outline is attached in brackets
    // to the item before it, and the recursive call consumes that outline's end tag; other
    // elements are skipped.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("item")) {
            const QString page = xml.attributes().value("page").toString();
            parts << xml.readElementText() + '@' + (page.isEmpty() ? QStringLiteral("0") : page);
        } else if (xml.name() == QLatin1String("outline")) {
            if (!parts.isEmpty())
                parts.last() += '[' + describeXmlOutline(xml) + ']';
        } else {
            xml.skipCurrentElement();
        }
    }
    return parts.join(',');
}

QString outlineFromPdftohtml(const QString& path)
{
    QXmlStreamReader xml(run("pdftohtml", {"-xml", "-i", "-q", "-stdout", path}));
    while (xml.readNextStartElement()) {
        // Moving on from the root element lets readNextStartElement descend into its children,
        // where the outline is found.
        if (xml.name() == QLatin1String("pdf2xml"))
            continue;
        if (xml.name() == QLatin1String("outline"))
            return describeXmlOutline(xml);
        xml.skipCurrentElement();
    }
    return QString();
}

// The file's objects as qpdf parses them.
QJsonObject qpdfObjects(const QString& path)
{
    const QJsonObject root = QJsonDocument::fromJson(run("qpdf", {"--json", "--json-key=qpdf", path})).object();
    // The element at index 1 of the "qpdf" array is used as the object map, with keys of the form
    // "obj:" plus a reference, and the "trailer" key besides.
    return root.value("qpdf").toArray().at(1).toObject();
}

QJsonObject qpdfValue(const QJsonObject& objects, const QString& ref)
{
    // A reference that is absent gives an empty object, so a chain of lookups does not stop
    // halfway.
    return objects.value("obj:" + ref).toObject().value("value").toObject();
}

// A file name per data row.
QString rowFileName(const QString& prefix, const QString& suffix = QString())
{
    QString tag = QString::fromUtf8(QTest::currentDataTag());
    // Each run of characters other than letters and digits becomes one '-', so the row "one letter
    // page" with prefix "text" writes text-one-letter-page.pdf.
    tag.replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
    return prefix + '-' + tag + suffix + ".pdf";
}

QByteArray md5(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty hash, so two missing files would compare equal.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&file);
    return hash.result().toHex();
}

} // namespace

class TestPdfWriter : public QObject
{
    Q_OBJECT

private slots:
    void textAndPages_data();
    void textAndPages();
    void outline_data();
    void outline();
    void links_data();
    void links();
    void targetSize_data();
    void targetSize();
    void refusesLinkToMissingPage();

private:
    // One temporary folder for every test, with a file named per row; it is removed when the test
    // object is destroyed.
    QTemporaryDir m_dir;
};

void TestPdfWriter::textAndPages_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QSizeF>("pageSize");
    QTest::addColumn<QString>("sizeText");

    // sizeText is pdfinfo's own wording, including the paper name it reports.
    QTest::newRow("one letter page") << QStringList{"Hello"} << QSizeF(612, 792) << "612 x 792 pts (letter)";
    // The second text needs characters beyond ASCII, and the third has parentheses and a
    // backslash, which PDF strings need to escape.
    QTest::newRow("latin-1 and escapes")
        << QStringList{"Alpha", QString::fromUtf8("Grüße aus Köln – 5 €"), "(paren) \\ back"} << QSizeF(595, 842)
        << "595 x 842 pts (A4)";
    QStringList many;
    for (int i = 1; i <= 60; ++i)
        many << QStringLiteral("Page number %1").arg(i);
    QTest::newRow("many landscape pages") << many << QSizeF(842, 595) << "842 x 595 pts (A4)";
}

void TestPdfWriter::textAndPages()
{
    QFETCH(QStringList, texts);
    QFETCH(QSizeF, pageSize);
    QFETCH(QString, sizeText);
    const QString path = m_dir.filePath(rowFileName("text"));

    PdfWriter writer;
    QVERIFY(writer.open(path));
    writer.setTitle(QString::fromUtf8("Tïtle ") + QTest::currentDataTag());
    for (const QString& text : texts) {
        QVERIFY(writer.beginPage(pageSize.width(), pageSize.height()));
        writer.drawText(72, pageSize.height() - 72, 14, text);
        writer.fillRect(QRectF(10, 10, 50, 50), PdfWriter::Rgb{0, 0.5, 1});
        writer.fillEllipse(QRectF(100, 100, 80, 40), PdfWriter::Rgb{1, 0, 0});
        writer.fillPolygon({{200, 100}, {260, 100}, {230, 150}}, PdfWriter::Rgb{0, 1, 0});
        writer.strokeLine({72, 60}, {300, 60}, 2, PdfWriter::Rgb{0, 0, 0});
        QVERIFY(writer.endPage());
    }
    QVERIFY2(writer.finish(), qPrintable(writer.errorString()));
    QCOMPARE(writer.pageCount(), texts.size());
    // bytesWritten must count exactly the bytes that reach the disk.
    QCOMPARE(QFileInfo(path).size(), writer.bytesWritten());

    QCOMPARE(pdfinfoField(path, "Pages"), QString::number(texts.size()));
    QCOMPARE(pdfinfoField(path, "Page size"), sizeText);
    QCOMPARE(pdfinfoField(path, "Title"), QString::fromUtf8("Tïtle ") + QTest::currentDataTag());

    // pdftotext ends every page with a form feed.
    QStringList pages = QString::fromUtf8(run("pdftotext", {"-enc", "UTF-8", path, "-"})).split('\f');
    // Because every page ends with a form feed, n pages split into n+1 parts, with an empty last
    // part; 3 texts give 4 parts.
    QCOMPARE(pages.size(), texts.size() + 1);
    QVERIFY(pages.last().trimmed().isEmpty());
    pages.removeLast();
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(pages.at(i).trimmed(), texts.at(i));

    int exitCode = -1;
    run("qpdf", {"--check", path}, &exitCode);
    // A non-zero exit from qpdf --check means it found a structural problem in the file.
    QCOMPARE(exitCode, 0);
}

void TestPdfWriter::outline_data()
{
    QTest::addColumn<Outline>("entries");
    QTest::addColumn<bool>("circular");

    // Pages are zero-based, so describe() gives "Chapter 1@1[1.1@3,1.2@6[1.2.1@7]],Chapter 2@10".
    const Outline nested{
        entry("Chapter 1", Target::Page, 0, {},
              {entry("1.1", Target::Page, 2), entry("1.2", Target::GoToAction, 5, {}, {entry("1.2.1", Target::Page, 6)})}),
        entry("Chapter 2", Target::GoToAction, 9),
    };
    QTest::newRow("nested") << nested << false;
    QTest::newRow("utf-16 and empty titles")
        << Outline{entry(QString::fromUtf8("Grüße"), Target::Page, 1),
                   entry(QString::fromUtf8("日本語の章"), Target::Page, 2),
                   entry("Forced UTF-16", Target::Page, 3, {}, {}, true), entry("", Target::None),
                   entry("After the empty one", Target::Page, 4)}
        << false;
    QTest::newRow("web and launch entries")
        << Outline{entry("Site", Target::Uri, 0, "https://example.org/"), entry("Run", Target::Launch, 0, "tool.sh"),
                   entry("Last", Target::Page, 7)}
        << false;
    // The same entries as "nested", but the last top-level entry must point back to the first.
    QTest::newRow("circular") << nested << true;
}

void TestPdfWriter::outline()
{
    QFETCH(Outline, entries);
    QFETCH(bool, circular);
    const QString path = m_dir.filePath(rowFileName("outline"));

    PdfWriter writer;
    QVERIFY(writer.open(path));
    writer.setOutline(entries, circular);
    // Ten pages are written so that every page index used by the outlines, up to 9, exists.
    for (int i = 0; i < 10; ++i) {
        QVERIFY(writer.beginPage());
        writer.drawText(72, 720, 12, QStringLiteral("Page %1").arg(i + 1));
        QVERIFY(writer.endPage());
    }
    QVERIFY2(writer.finish(), qPrintable(writer.errorString()));

    // poppler stops at the loop of a circular outline, so it reads the same.
    QCOMPARE(outlineFromPdftohtml(path), describe(entries));
    QCOMPARE(pdfinfoField(path, "Pages"), QStringLiteral("10"));

    const QJsonObject objects = qpdfObjects(path);
    // The check walks from the trailer's /Root to the catalog, from there to /Outlines, and then
    // to its /Last entry.
    const QJsonObject trailer = objects.value("trailer").toObject().value("value").toObject();
    const QJsonObject catalog = qpdfValue(objects, trailer.value("/Root").toString());
    const QJsonObject outlines = qpdfValue(objects, catalog.value("/Outlines").toString());
    const QJsonObject last = qpdfValue(objects, outlines.value("/Last").toString());
    if (circular)
        QCOMPARE(last.value("/Next").toString(), outlines.value("/First").toString());
    else
        QVERIFY(!last.contains("/Next"));
    // qpdf's JSON writes text strings with a "u:" prefix, which is why the expected URI and file
    // carry it.
    if (QTest::currentDataTag() == QByteArray("web and launch entries")) {
        const QJsonObject first = qpdfValue(objects, outlines.value("/First").toString());
        QCOMPARE(first.value("/A").toObject().value("/URI").toString(), QStringLiteral("u:https://example.org/"));
        const QJsonObject second = qpdfValue(objects, first.value("/Next").toString());
        QCOMPARE(second.value("/A").toObject().value("/S").toString(), QStringLiteral("/Launch"));
        QCOMPARE(second.value("/A").toObject().value("/F").toString(), QStringLiteral("u:tool.sh"));
    }
}

void TestPdfWriter::links_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("targetPage");

    // The query string, the ampersand and the parentheses must all survive unchanged in pdfinfo's
    // listing.
    QTest::newRow("web") << "uri" << "https://example.org/path?q=1&r=(2)" << -1;
    QTest::newRow("other scheme kept as given") << "uri" << "javascript:alert(1)" << -1;
    // Both page links sit on page index 1, so index 2 links forward and index 0 links back.
    QTest::newRow("internal forward") << "page" << QString() << 2;
    QTest::newRow("internal backward") << "page" << QString() << 0;
    QTest::newRow("launch") << "launch" << "other.pdf" << -1;
}

void TestPdfWriter::links()
{
    QFETCH(QString, kind);
    QFETCH(QString, address);
    QFETCH(int, targetPage);
    const QString path = m_dir.filePath(rowFileName("links"));

    // The link sits on page 2, over the only text of that page.
    PdfWriter writer;
    QVERIFY(writer.open(path));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(writer.beginPage());
        writer.drawText(100, 500, 12, i == 1 ? QStringLiteral("LINK") : QStringLiteral("page %1").arg(i + 1));
        if (i == 1) {
            // The rectangle covers the "LINK" text drawn at (100, 500) in size 12, so pdftohtml
            // can tie the text to the link.
            const QRectF area(90, 490, 100, 30);
            if (kind == "uri")
                writer.addUriLink(area, address);
            else if (kind == "page")
                writer.addPageLink(area, targetPage);
            else
                writer.addLaunchLink(area, address);
        }
        QVERIFY(writer.endPage());
    }
    QVERIFY2(writer.finish(), qPrintable(writer.errorString()));

    // pdfinfo -url lists only URI links, each as a page number, the word "Annotation" and the
    // address; page and launch links must not appear.
    const QString urls = QString::fromUtf8(run("pdfinfo", {"-url", path}));
    if (kind == "uri")
        QVERIFY2(urls.contains(QRegularExpression("^\\s*2\\s+Annotation\\s+" + QRegularExpression::escape(address) + "$",
                                                  QRegularExpression::MultilineOption)),
                 qPrintable(urls));
    else
        QVERIFY2(!urls.contains("Annotation"), qPrintable(urls));

    // pdftohtml marks the text under a link with the link's target.
    const QString xml = QString::fromUtf8(run("pdftohtml", {"-xml", "-i", "-q", "-stdout", path}));
    // The capture is empty when no link wraps "LINK".
    const QString href = QRegularExpression("<a href=\"([^\"]*)\">LINK</a>").match(xml).captured(1);
    if (kind == "uri")
        QCOMPARE(href, address.toHtmlEscaped());
    else if (kind == "page")
        QVERIFY2(href.endsWith(QStringLiteral("#%1").arg(targetPage + 1)), qPrintable(href));
    else
        QVERIFY2(xml.contains("<a href=\"\">LINK</a>"), qPrintable(xml));

    if (kind == "launch") {
        const QJsonObject objects = qpdfObjects(path);
        bool found = false;
        // Every object is searched, because the launch action's object number is not known; an
        // object without an /A entry gives an empty action that matches nothing.
        for (auto it = objects.begin(); it != objects.end(); ++it) {
            const QJsonObject action = it.value().toObject().value("value").toObject().value("/A").toObject();
            found = found
                || (action.value("/S").toString() == "/Launch" && action.value("/F").toString() == "u:" + address);
        }
        QVERIFY(found);
    }
}

void TestPdfWriter::targetSize_data()
{
    QTest::addColumn<qint64>("target");
    QTest::addColumn<bool>("throughDevice");

    // The first row asks for less than the content itself needs; the others expect an exact size,
    // including one just under a change in digit count and one written through a QIODevice.
    QTest::newRow("smaller than the content") << qint64(500) << false;
    QTest::newRow("100 kB") << qint64(100000) << false;
    QTest::newRow("just under a digit change") << qint64(999999) << false;
    QTest::newRow("1 MiB through a device") << qint64(1 << 20) << true;
    QTest::newRow("tens of MB") << qint64(32 * 1000 * 1000 + 7) << false;
}

void TestPdfWriter::targetSize()
{
    QFETCH(qint64, target);
    QFETCH(bool, throughDevice);

    auto write = [&](const QString& path) {
        PdfWriter writer;
        QFile file(path);
        if (throughDevice) {
            if (!file.open(QIODevice::WriteOnly) || !writer.open(&file))
                return false;
        } else if (!writer.open(path)) {
            return false;
        }
        // Both writes use the same arguments, so any difference between the two files would come
        // from the writer itself.
        writer.setTargetSize(target, 42);
        for (int i = 0; i < 2; ++i) {
            writer.beginPage();
            writer.drawText(72, 720, 12, QStringLiteral("Sized page %1").arg(i + 1));
            writer.endPage();
        }
        return writer.finish();
    };
    const QString first = m_dir.filePath(rowFileName("size", "-a"));
    const QString second = m_dir.filePath(rowFileName("size", "-b"));
    QVERIFY(write(first));
    QVERIFY(write(second));

    const qint64 size = QFileInfo(first).size();
    // Below 2000 bytes the content alone is expected to exceed the target, so the test only checks
    // that the file is larger; otherwise the size must match exactly.
    if (target < 2000)
        QVERIFY(size > target);
    else
        QCOMPARE(size, target);
    // Equal hashes show that two writes with the same input produce the same bytes.
    QCOMPARE(md5(first), md5(second));
    QCOMPARE(pdfinfoField(first, "Pages"), QStringLiteral("2"));
    QCOMPARE(QString::fromUtf8(run("pdftotext", {"-f", "2", "-l", "2", first, "-"})).trimmed(),
             QStringLiteral("Sized page 2"));
    int exitCode = -1;
    run("qpdf", {"--check", first}, &exitCode);
    QCOMPARE(exitCode, 0);

    // The padding is referenced, so rewriting the file (as encryption does)
    // keeps it.
    if (target > 10000) {
        const QString rewritten = m_dir.filePath(rowFileName("size", "-c"));
        // qpdf rewrites the file into a new one, which keeps only the objects that something
        // references.
        run("qpdf", {first, rewritten}, &exitCode);
        QCOMPARE(exitCode, 0);
        // For a 100000-byte target, the rewritten file must stay above 90000 bytes.
        QVERIFY(QFileInfo(rewritten).size() > target * 9 / 10);
    }
}

void TestPdfWriter::refusesLinkToMissingPage()
{
    const QString path = m_dir.filePath("missing-page.pdf");
    PdfWriter writer;
    QVERIFY(writer.open(path));
    QVERIFY(writer.beginPage());
    // The document has only one page, so a link to page index 4 is allowed to be added here but
    // must make finish() fail.
    writer.addPageLink(QRectF(0, 0, 10, 10), 4);
    QVERIFY(writer.endPage());
    QVERIFY(!writer.finish());
    QVERIFY(writer.errorString().contains("page 4"));
    // Nothing half-written is left behind.
    QVERIFY(!QFileInfo::exists(path));

    // Misuse fails and keeps the first error.
    PdfWriter misused;
    QVERIFY(misused.open(m_dir.filePath("misused.pdf")));
    // drawText before any beginPage puts the writer into error; every later call then fails, and
    // the text of that first error is kept.
    misused.drawText(0, 0, 12, "no page");
    QVERIFY(misused.hasError());
    QVERIFY(!misused.beginPage());
    QVERIFY(!misused.finish());
    QVERIFY(misused.errorString().contains("drawText"));
}

// The test runs without a GUI application.
QTEST_GUILESS_MAIN(TestPdfWriter)
#include "tst_pdfwriter.moc"
