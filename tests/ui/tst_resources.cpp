// The icons and logos the scenes and the program use: each is packed under
// its name, is a valid picture, draws something, and has the colour its name
// promises.

#include <QColor>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>

namespace {

// Every icon the scenes and the program refer to, under ":/icons/".
const char* const IconNames[] = {
    "arrow_left_white.svg", "bars_black.svg", "bars_white.svg", "book.svg", "check.svg",
    "checkbox_dialog_unchecked.svg", "checkbox_list_view_checked.svg", "checkbox_list_view_unchecked.svg",
    "chevron_down_white.svg", "close_white.svg", "cog_dark.svg", "cog_white.svg", "collection_new_with_glow.svg",
    "download_white.svg", "exclamation-triangle_red.svg", "exclamation-triangle_white.svg", "eye-slash_gray.svg",
    "eye_gray.svg", "fit-to-window-full-page.svg", "fit-to-window-width.svg", "folder_no_dot.svg",
    "folder_white.svg", "folder_with_dot.svg", "icon-app-small.svg", "icon-error.svg", "icon-sync.svg",
    "info_gray.svg", "info_white.svg", "loading-indicator.svg", "loading_blue.svg", "plus-square.svg",
    "refresh_blue.svg", "retry_blue.svg", "search.svg", "sign_out_red.svg", "sort_gray_new.svg",
    "tile_view_black.svg", "tile_view_white.svg", "trash_white.svg",
    "pdfviewer/chevron-down.svg", "pdfviewer/chevron-left.svg", "pdfviewer/chevron-right.svg",
    "pdfviewer/chevron-up.svg", "pdfviewer/list.svg", "pdfviewer/list_active_red.svg",
    "pdfviewer/search-minus.svg", "pdfviewer/search-plus.svg", "pdfviewer/search.svg",
    "pdfviewer/search_active_red.svg",
    "settings/checkbox_checked.svg", "settings/checkbox_unchecked.svg", "settings/social_facebook.svg",
    "settings/social_twitter.svg",
    "tile_view/checkbox_checked.svg", "tile_view/checkbox_unchecked.svg",
};

// The colour an icon's name ends with; invalid when it names none.
QColor nameColour(const QString& name)
{
    static const QHash<QString, QColor> colours{
        {QStringLiteral("_white"), QColor("#ffffff")}, {QStringLiteral("_black"), QColor("#000000")},
        {QStringLiteral("_gray"), QColor("#8a8a8a")},  {QStringLiteral("_blue"), QColor("#1771e0")},
        {QStringLiteral("_red"), QColor("#d51c1c")},   {QStringLiteral("_dark"), QColor("#363636")},
    };
    const QString base = name.section('/', -1).section('.', 0, 0);
    for (auto it = colours.cbegin(); it != colours.cend(); ++it) {
        if (base.endsWith(it.key()))
            return it.value();
    }
    return {};
}

// Pixels that are not fully transparent.
int paintedPixels(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int painted = 0;
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            painted += qAlpha(line[x]) > 0;
    }
    return painted;
}

// The most frequent colour among the opaque pixels, counted in steps of 16.
QColor dominantOpaqueColour(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QHash<QRgb, int> counts;
    QHash<QRgb, QRgb> sample;
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) < 250)
                continue;
            const QRgb bucket = qRgb(qRed(line[x]) & 0xf0, qGreen(line[x]) & 0xf0, qBlue(line[x]) & 0xf0);
            ++counts[bucket];
            sample.insert(bucket, line[x]);
        }
    }
    QRgb best = 0;
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    }
    return bestCount < 0 ? QColor() : QColor(sample.value(best));
}

int colourDistance(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

// What Qt printed while an icon was read and drawn: Qt SVG warns about what
// it cannot draw (an unknown element, a missing reference) and draws on.
QStringList printedWarnings;
QtMessageHandler previousHandler = nullptr;

void recordWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        printedWarnings << message;
    previousHandler(type, context, message);
}

QImage renderSvg(QSvgRenderer& renderer, int height)
{
    const QSize size = renderer.defaultSize().scaled(QSize(height * 4, height), Qt::KeepAspectRatio);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void icon_data();
    void icon();
    void logo_data();
    void logo();
};

void TestResources::init()
{
    printedWarnings.clear();
    previousHandler = qInstallMessageHandler(recordWarnings);
}

void TestResources::cleanup()
{
    qInstallMessageHandler(previousHandler);
}

void TestResources::icon_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : IconNames)
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestResources::icon()
{
    QFETCH(QString, name);
    const QString path = QStringLiteral(":/icons/") + name;
    QVERIFY2(QFile::exists(path), qPrintable(path));

    QSvgRenderer renderer(path);
    QVERIFY(renderer.isValid());
    QVERIFY(!renderer.defaultSize().isEmpty());

    // Drawn at the sizes the scenes use, from a 16-pixel check box to a large
    // spinner, the picture is never empty.
    for (int height : {16, 48}) {
        const QImage image = renderSvg(renderer, height);
        const int painted = paintedPixels(image);
        QVERIFY2(painted >= image.width() * image.height() / 50,
                 qPrintable(QStringLiteral("%1 at %2 px: %3 pixels painted").arg(name).arg(height).arg(painted)));
    }

    // An icon named for a colour is drawn in it.
    const QColor expected = nameColour(name);
    if (expected.isValid()) {
        const QColor found = dominantOpaqueColour(renderSvg(renderer, 96));
        QVERIFY2(found.isValid() && colourDistance(found, expected) <= 3 * 40,
                 qPrintable(QStringLiteral("%1 is drawn in %2").arg(name, found.name())));
    }

    // QIcon and the scenes' Image read the same file.
    QVERIFY(!QIcon(path).pixmap(24, 24).isNull());
    const QImage asImage(path);
    QVERIFY(!asImage.isNull());

    QVERIFY2(printedWarnings.isEmpty(), qPrintable(printedWarnings.join('\n')));
}

void TestResources::logo_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size"); // a zero height: only the width is fixed
    QTest::addColumn<QColor>("colour"); // invalid: any colour

    QTest::newRow("maker") << "vtn-logo-white.png" << QSize() << QColor(Qt::white);
    for (const char* store : {"tamarindhall", "inkbarrow", "quillmere", "brackenfold"})
        QTest::newRow(store) << QStringLiteral("%1-logo-small.png").arg(store) << QSize(120, 40) << QColor();
    for (const char* store : {"Owlcairn", "ferncrest", "ryn"})
        QTest::newRow(store) << QStringLiteral("%1-logo-245.png").arg(store) << QSize(245, 0) << QColor();
}

void TestResources::logo()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QColor, colour);

    const QString path = QStringLiteral(":/logos/") + name;
    QVERIFY2(QFile::exists(path), qPrintable(path));
    const QImage image(path);
    QVERIFY(!image.isNull());

    if (size.isValid()) {
        QCOMPARE(image.width(), size.width());
        if (size.height() > 0)
            QCOMPARE(image.height(), size.height());
        else
            QVERIFY(image.height() > 0 && image.height() < image.width());
    } else {
        // The maker's logo is shown 7.15 times as wide as it is high.
        QVERIFY2(qAbs(double(image.width()) / image.height() - 7.15) < 0.05,
                 qPrintable(QStringLiteral("%1x%2").arg(image.width()).arg(image.height())));
    }

    QVERIFY(paintedPixels(image) >= image.width() * image.height() / 10);
    if (colour.isValid())
        QVERIFY(colourDistance(dominantOpaqueColour(image), colour) <= 3 * 40);
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
