// Starts the application object (its login kept in memory only) against the
// store addresses of the environment, brings the root scene into each scene
// named on the command line and writes the window as <name>-<suffix>.png.
//
//   tamarindhall-screenshots --out DIR --size 1280x800 [--suffix 1280x800]
//       --key APPLICATION_KEY
//       --signed-out NAME=EXPRESSION ...   scenes before the sign-in
//       --scene NAME=EXPRESSION ...        scenes after the first refresh
//       --book PATH                        writes a sample book there first
//
// Each EXPRESSION is evaluated in the root scene (its ids, "app" and the
// other context objects are in reach; an empty one shows the scene as it
// is). Before each scene the stack goes back to its first scene and the
// bars hide. A scene whose name begins with "reader" is taken from the reader
// window instead of the main window. Interface texts that show cut in a
// picture are named on the standard error ("Cut text in ...").

#include "folionexapplication.h"
#include "l10n.h"
#include "memorycredentialstore.h"
#include "pdfwriter.h"
#include "remoteapi.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QMetaProperty>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>

#include <cstdio>

namespace {

QTextStream err(stderr);

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// Lets transitions, turning icons and image loads reach a frame.
void settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

bool evaluate(QQuickItem* root, const QString& expression)
{
    if (expression.trimmed().isEmpty())
        return true;
    QQmlExpression script(qmlContext(root), root, expression);
    script.evaluate();
    if (script.hasError()) {
        err << "Expression failed: " << expression << ": " << script.error().toString() << '\n';
        return false;
    }
    return true;
}

bool stackSettled(QQuickItem* root)
{
    auto* stack = root->findChild<QQuickItem*>(QStringLiteral("stackView"));
    return stack && !stack->property("busy").toBool();
}

bool shownOnScreen(const QQuickItem* item)
{
    for (; item; item = item->parentItem()) {
        if (!item->isVisible() || item->opacity() <= 0)
            return false;
    }
    return true;
}

// The interface texts in the language of the run, as patterns that also
// take what fills their placeholders and the decorations around them.
QList<QRegularExpression> interfaceTexts()
{
    QList<QRegularExpression> patterns;
    const L10n texts;
    const QMetaObject* meta = texts.metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QString text = meta->property(i).read(&texts).toString();
        if (text.trimmed().isEmpty())
            continue;
        QString pattern = QRegularExpression::escape(text);
        // escape() has put a backslash before each "%".
        pattern.replace(QRegularExpression(QStringLiteral(R"(\\?%\d)")), QStringLiteral(".*"));
        // A filter's label carries its count.
        patterns << QRegularExpression(QStringLiteral("^(\\+ )?%1( \\(\\d+\\))?( \\.\\.\\.)?$").arg(pattern),
                                       QRegularExpression::DotMatchesEverythingOption
                                           | QRegularExpression::CaseInsensitiveOption);
    }
    // The reader's zoom figures.
    patterns << QRegularExpression(QStringLiteral("^\\d+ %$"));
    return patterns;
}

bool isInterfaceText(const QString& text)
{
    static const QList<QRegularExpression> patterns = interfaceTexts();
    for (const QRegularExpression& pattern : patterns) {
        if (pattern.match(text).hasMatch())
            return true;
    }
    return false;
}

// The item under item (itself included) that shows that text.
const QQuickItem* shownText(const QQuickItem* item, const QString& text)
{
    if (!item || !item->isVisible() || item->opacity() <= 0)
        return nullptr;
    if (item->property("truncated").isValid() && item->property("text").toString() == text)
        return item;
    for (const QQuickItem* child : item->childItems()) {
        if (const QQuickItem* found = shownText(child, text))
            return found;
    }
    return nullptr;
}

// A box (a combo box) whose interface text runs under its arrow.
void collectTextsUnderArrows(const QQuickItem* box, QStringList& cut)
{
    const auto* arrow = box->property("indicator").value<QQuickItem*>();
    const auto* content = box->property("contentItem").value<QQuickItem*>();
    const QString text = box->property("displayText").toString();
    if (!arrow || !content || !arrow->isVisible() || text.isEmpty() || !shownOnScreen(box) || !isInterfaceText(text))
        return;
    const QQuickItem* label = shownText(content, text);
    if (!label)
        return;
    const double width = label->width();
    const double painted = qMin(width, label->property("contentWidth").toDouble());
    double start = 0;
    const int alignment = label->property("horizontalAlignment").toInt();
    if (alignment == Qt::AlignRight)
        start = width - painted;
    else if (alignment == Qt::AlignHCenter)
        start = (width - painted) / 2;
    const double right = label->mapToItem(box, QPointF(start + painted, 0)).x();
    if (right > arrow->x() + 1) {
        const QString where = QString::fromLatin1(box->metaObject()->className())
                              + (box->objectName().isEmpty() ? QString() : QLatin1Char(' ') + box->objectName());
        cut << QStringLiteral("%1 \"%2\": %3 px under its arrow").arg(where, text).arg(qRound(right - arrow->x()));
    }
}

// The interface texts of the window that show cut: elided, cut to fewer
// lines, wider than their box without wrapping, or reaching out of the
// window. Names, titles and messages from the store are left out: they are
// cut where they are too long by design. The texts of boxes also when they
// run under the box's arrow.
void collectCutTexts(const QQuickItem* item, const QQuickWindow* window, QStringList& cut)
{
    const QVariant truncated = item->property("truncated");
    const QVariant text = item->property("text");
    if (truncated.isValid() && text.isValid() && !text.toString().isEmpty() && shownOnScreen(item)
        && isInterfaceText(text.toString())) {
        const QString where = QString::fromLatin1(item->metaObject()->className())
                              + (item->objectName().isEmpty() ? QString() : QLatin1Char(' ') + item->objectName());
        const QRectF inWindow = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const double overflow = item->property("contentWidth").toDouble() - item->width();
        const bool unwrapped = item->property("wrapMode").toInt() == 0 && item->property("elide").toInt() == 3;
        QString why;
        if (truncated.toBool())
            why = QStringLiteral("elided");
        else if (unwrapped && item->width() > 0 && overflow > 1)
            why = QStringLiteral("%1 px wider than its box").arg(qRound(overflow));
        else if (inWindow.width() > 0 && (inWindow.right() > window->width() + 1 || inWindow.left() < -1))
            why = QStringLiteral("out of the window");
        if (!why.isEmpty())
            cut << QStringLiteral("%1 \"%2\": %3").arg(where, text.toString(), why);
    }
    collectTextsUnderArrows(item, cut);
    for (const QQuickItem* child : item->childItems())
        collectCutTexts(child, window, cut);
}

bool shoot(QQuickView* view, const QString& outDir, const QString& spec, const QString& suffix)
{
    const int split = spec.indexOf(QLatin1Char('='));
    const QString name = split < 0 ? spec : spec.left(split);
    const QString expression = split < 0 ? QString() : spec.mid(split + 1);
    QQuickItem* root = view->rootObject();
    // The dialogs and the reader window, which the pictures reach by id.
    QMetaObject::invokeMethod(root, "finishLateParts");

    // With its transition: a scene popped at once would keep the opacity its
    // leaving transition gave it.
    evaluate(root, QStringLiteral("stackView.pop(null); statusBar.hide(); backToReaderBar.visible = false"));
    waitFor([root] { return stackSettled(root); }, 5000);
    if (!evaluate(root, expression))
        return false;
    waitFor([root] { return stackSettled(root); }, 5000);
    settle(700);

    QQuickWindow* window = view;
    if (name.startsWith(QLatin1String("reader"))) {
        window = root->findChild<QQuickWindow*>(QStringLiteral("pdfViewer"));
        if (!window || !waitFor([window] { return window->isExposed(); }, 5000)) {
            err << "The reader window never showed\n";
            return false;
        }
        // Pages render and highlights come on their own threads.
        settle(1500);
    }
    const QString file = QDir(outDir).filePath(name + QLatin1Char('-') + suffix + QStringLiteral(".png"));
    QStringList cut;
    collectCutTexts(window->contentItem(), window, cut);
    for (const QString& text : cut)
        err << "Cut text in " << name << '-' << suffix << ": " << text << '\n';
    const QImage image = window->grabWindow();
    if (image.isNull() || !image.save(file)) {
        err << "Cannot write " << file << '\n';
        return false;
    }
    QTextStream(stdout) << file << '\n';
    return true;
}

// A book for the reader's pictures: 24 pages of a chapter heading, text
// with the word "dragon" here and there, and shapes; an outline of chapters
// with sections.
bool writeSampleBook(const QString& path)
{
    static const QStringList lines{
        QStringLiteral("The coast road winds between the salt marshes and the old watchtowers."),
        QStringLiteral("Travellers tell of a dragon sleeping under the ruined lighthouse."),
        QStringLiteral("Each tower keeps a beacon, a cistern and a stair worn by centuries."),
        QStringLiteral("The fishing villages trade amber, rope and smoked eel for iron."),
        QStringLiteral("When the tide turns, the causeway to the island opens for an hour."),
        QStringLiteral("Old maps mark the dragon's lair with a red circle and a warning."),
    };
    PdfWriter writer;
    if (!writer.open(path))
        return false;
    for (int page = 0; page < 24; ++page) {
        writer.beginPage(612, 792);
        writer.fillRect(QRectF(0, 742, 612, 50), PdfWriter::Rgb{0.55, 0.1, 0.12});
        writer.drawText(54, 758, 20, QStringLiteral("Chapter %1").arg(page / 4 + 1), PdfWriter::Rgb{1, 1, 1});
        for (int line = 0; line < 30; ++line)
            writer.drawText(54, 700 - line * 16, 11, lines.at((page + line) % lines.size()));
        writer.fillEllipse(QRectF(380, 40, 160, 160), PdfWriter::Rgb{0.2, 0.45, 0.3});
        writer.fillPolygon({{60, 60}, {300, 60}, {180, 200}}, PdfWriter::Rgb{0.9, 0.7, 0.2});
        writer.drawText(290, 20, 9, QStringLiteral("%1").arg(page + 1));
        writer.endPage();
    }
    std::vector<PdfWriter::OutlineEntry> outline;
    for (int chapter = 0; chapter < 6; ++chapter) {
        PdfWriter::OutlineEntry entry;
        entry.title = QStringLiteral("Chapter %1: The Emberfall Coast").arg(chapter + 1);
        entry.page = chapter * 4;
        for (int section = 0; section < 3; ++section) {
            PdfWriter::OutlineEntry child;
            child.title = QStringLiteral("Section %1.%2").arg(chapter + 1).arg(section + 1);
            child.page = chapter * 4 + section + 1;
            entry.children.push_back(child);
        }
        outline.push_back(entry);
    }
    writer.setOutline(outline);
    return writer.finish();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.2.4.0"));
    QGuiApplication::setAttribute(Qt::AA_EnableHighDpiScaling);

    FolionexApplication app(argc, argv, std::make_unique<MemoryCredentialStore>());

    QCommandLineParser parser;
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder of the pictures"),
                                       QStringLiteral("dir"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Window size WxH"),
                                        QStringLiteral("size"), QStringLiteral("1280x800"));
    const QCommandLineOption suffixOption(QStringLiteral("suffix"), QStringLiteral("Name suffix"),
                                          QStringLiteral("suffix"));
    const QCommandLineOption keyOption(QStringLiteral("key"), QStringLiteral("Application key"),
                                       QStringLiteral("key"));
    const QCommandLineOption signedOutOption(QStringLiteral("signed-out"), QStringLiteral("Scene before sign-in"),
                                             QStringLiteral("name=expression"));
    const QCommandLineOption sceneOption(QStringLiteral("scene"), QStringLiteral("Scene after sign-in"),
                                         QStringLiteral("name=expression"));
    const QCommandLineOption bookOption(QStringLiteral("book"), QStringLiteral("Write a sample book here"),
                                        QStringLiteral("path"));
    parser.addOptions({outOption, sizeOption, suffixOption, keyOption, signedOutOption, sceneOption, bookOption});
    parser.process(app);

    const QStringList size = parser.value(sizeOption).split(QLatin1Char('x'));
    if (size.size() != 2 || !parser.isSet(outOption)) {
        err << "Usage: tamarindhall-screenshots --out DIR --size WxH --key KEY [--signed-out|--scene name=expr]...\n";
        return 2;
    }
    const QString suffix = parser.isSet(suffixOption) ? parser.value(suffixOption) : parser.value(sizeOption);
    const QString outDir = parser.value(outOption);
    QDir().mkpath(outDir);

    if (parser.isSet(bookOption) && !writeSampleBook(parser.value(bookOption))) {
        err << "Cannot write the sample book\n";
        return 1;
    }

    QQuickView* view = app.mainView();
    view->showNormal();
    view->resize(size.at(0).toInt(), size.at(1).toInt());
    if (!waitFor([view] { return view->isExposed(); }, 10000)) {
        err << "The window never showed\n";
        return 1;
    }
    settle(500);

    bool ok = true;
    for (const QString& spec : parser.values(signedOutOption))
        ok = shoot(view, outDir, spec, suffix) && ok;

    if (!parser.values(sceneOption).isEmpty()) {
        bool refreshed = false;
        QObject::connect(app.remoteAPI(), &RemoteAPI::refreshLibraryFinished, &app, [&refreshed] { refreshed = true; });
        app.remoteAPI()->doLogin(parser.value(keyOption));
        if (!waitFor([&app] { return app.remoteAPI()->loggedIn(); }, 20000)
            || !waitFor([&refreshed] { return refreshed; }, 60000)) {
            err << "Sign-in or the first refresh did not end\n";
            return 1;
        }
        // The refresh button's "Complete" phase passes.
        settle(3300);
        for (const QString& spec : parser.values(sceneOption))
            ok = shoot(view, outDir, spec, suffix) && ok;
        app.doLogout();
    }
    return ok ? 0 : 1;
}
