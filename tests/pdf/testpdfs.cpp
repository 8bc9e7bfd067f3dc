/*
 * Writes the reader tests' PDF documents: small fixed layouts drawn with the project's PdfWriter,
 * plus encrypted and page-less files made by running the qpdf tool. Each writer opens a path,
 * emits its pages and returns what finish reports. All pages but sample page 1 are 612 x 792
 * points. writeLinkBands lays linkAddresses() out as horizontal bands, and linkBandCentreY gives
 * each band's vertical centre so tests can hit a band.
 */
#include "testpdfs.h"

#include "pdfwriter.h"

#include <QProcess>

namespace TestPdfs
{

namespace
{
constexpr double PageHeight = 792;
constexpr double BandHeight = 40;

// True only if qpdf ran, exited normally with code 0 and finished within 60 seconds; if the
// program cannot be started, the wait fails and so does the result.
bool runQpdf(const QStringList& arguments)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), arguments);
    return qpdf.waitForFinished(60000) && qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0;
}
} // namespace

QString webAddress()
{
    return QStringLiteral("https://example.org/web?x=1");
}

bool writeSample(const QString& path, int pageCount, double squareRed, double squareGreen, double squareBlue)
{
    PdfWriter writer;
    writer.open(path);
    writer.beginPage(612, PageHeight);
    writer.drawText(10, 772, 12, QStringLiteral("Hello"));
    writer.fillRect(QRectF(0, 0, 100, 100), PdfWriter::Rgb{squareRed, squareGreen, squareBlue});
    writer.addUriLink(QRectF(100, 300, 200, 30), webAddress());
    writer.addPageLink(QRectF(100, 200, 200, 30), 1);
    writer.addLaunchLink(QRectF(100, 100, 200, 30), QStringLiteral("other.pdf"));
    writer.endPage();
    writer.beginPage(842, 595);
    writer.drawText(72, 500, 12, QStringLiteral("Second page"));
    writer.endPage();
    writer.beginPage(612, PageHeight);
    writer.endPage();
    // The first three pages are always written, so a pageCount below 3 still gives three pages.
    for (int i = 3; i < pageCount; ++i) {
        writer.beginPage(612, PageHeight);
        writer.drawText(72, 700, 12, QStringLiteral("Page %1").arg(i));
        writer.endPage();
    }
    return writer.finish();
}

bool writeTextPages(const QString& path, const QList<QStringList>& pages)
{
    PdfWriter writer;
    writer.open(path);
    for (const QStringList& lines : pages) {
        writer.beginPage(612, PageHeight);
        for (int i = 0; i < lines.size(); ++i)
            writer.drawText(72, 700 - 14 * i, 12, lines.at(i));
        writer.endPage();
    }
    return writer.finish();
}

bool writeRepeatedText(const QString& path, int pageCount, const QString& text)
{
    PdfWriter writer;
    writer.open(path);
    for (int i = 0; i < pageCount; ++i) {
        writer.beginPage(612, PageHeight);
        writer.drawText(72, 700, 12, text);
        writer.endPage();
    }
    return writer.finish();
}

QStringList linkAddresses()
{
    // A spread of schemes, casings and malformed forms, plus two very long addresses of 9000 and
    // 8000 extra characters.
    return {
        QStringLiteral("https://example.org/a?b=c"),
        QStringLiteral("HTTP://EXAMPLE.ORG/upper"),
        QStringLiteral("mailto:someone@example.org"),
        QStringLiteral("javascript:alert(1)"),
        QStringLiteral("file:///etc/passwd"),
        QStringLiteral("smb://server/share/run.exe"),
        QStringLiteral("data:text/html,<b>x</b>"),
        QStringLiteral("x-custom-handler://run?cmd=1"),
        QStringLiteral("relative/path.html"),
        QStringLiteral("http:///no-host"),
        QStringLiteral("https://example.org/") + QString(9000, QLatin1Char('a')),
        QStringLiteral("https://example.org/") + QString(8000, QLatin1Char('b')),
        QStringLiteral("ftp://example.org/file"),
        QStringLiteral("https://sync.example.org/"),
    };
}

double linkBandCentreY(int index)
{
    // Middle of slot index as a fraction of the page height: index 1 gives (40 + 20) / 792 ≈
    // 0.076.
    return (index * BandHeight + BandHeight / 2) / PageHeight;
}

bool writeLinkBands(const QString& path)
{
    PdfWriter writer;
    writer.open(path);
    writer.beginPage(612, PageHeight);
    const QStringList addresses = linkAddresses();
    for (int i = 0; i < addresses.size(); ++i)
        writer.addUriLink(QRectF(0, PageHeight - (i + 1) * BandHeight, 612, BandHeight - 4), addresses.at(i));
    writer.endPage();
    return writer.finish();
}

bool encrypt(const QString& source, const QString& target)
{
    // qpdf's encrypt arguments are user password, owner password and key length in bits (256),
    // ended by "--".
    return runQpdf({"--encrypt", "secret", "owner-secret", "256", "--", source, target});
}

bool writeWithoutPages(const QString& path)
{
    return runQpdf({"--empty", path});
}

} // namespace TestPdfs
