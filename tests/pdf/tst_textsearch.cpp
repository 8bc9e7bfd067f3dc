// Matching a search text in a page text: case-insensitive, overlapping
// hits, and words that a line end breaks with the engine's hyphen marker.

#include "textsearch.h"

#include <QtTest>

namespace
{

// The marker as a one-character string, so a row can splice it into its text.
const QString Marker = QString(TextSearch::LineEndHyphen);

// Writes each hit as "start+count", joined by single blanks: hits {0,2} and {1,2} give "0+2 1+2",
// and no hits give "", so a row can state its whole result as one string.
QString describe(const QVector<TextSearch::Hit>& hits)
{
    QStringList parts;
    for (const TextSearch::Hit& hit : hits)
        parts << QStringLiteral("%1+%2").arg(hit.start).arg(hit.count);
    return parts.join(' ');
}

} // namespace

class TestTextSearch : public QObject
{
    Q_OBJECT

private slots:
    void hits_data();
    void hits();
    void readableText();
};

void TestTextSearch::hits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QString>("expected");

    QTest::newRow("overlapping") << "aaaa" << "aa" << "0+2 1+2 2+2";
    QTest::newRow("case-insensitive") << "Lorem LOREM lorem" << "lorem" << "0+5 6+5 12+5";
    QTest::newRow("last character") << "abc" << "C" << "2+1";
    QTest::newRow("none") << "abc" << "d" << "";
    QTest::newRow("empty needle") << "abc" << "" << "";
    QTest::newRow("empty text") << "" << "a" << "";
    // The hit spans the marker: "hyphen" starts at 4 and counts 7, the six letters plus the
    // marker.
    QTest::newRow("hyphen marker") << "The hy" + Marker + "phen word" << "hyphen" << "4+7";
    QTest::newRow("hyphen marker and line break")
        << "hy" + Marker + "\r\nphen, hyphen" << "hyphen" << "0+9 11+6";
    QTest::newRow("hit ending before the marker") << "hy" + Marker + "phen" << "hy" << "0+2";
    QTest::newRow("hit starting after the marker") << "hy" + Marker + "phen" << "phen" << "3+4";
    QTest::newRow("marker at the end") << "word" + Marker << "word" << "0+4";
    QTest::newRow("marker itself is not searchable") << "a" + Marker + "b" << "a-b" << "";
    // The first hit, 0+3, spans the marker; the second, 2+2, starts inside it at the first 'a'
    // after the marker, so the hits overlap there.
    QTest::newRow("overlapping across the marker") << "a" + Marker + "aa" << "aa" << "0+3 2+2";
}

void TestTextSearch::hits()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(QString, expected);
    const QVector<TextSearch::Hit> hits = TextSearch::findHits(text, needle);
    QCOMPARE(describe(hits), expected);
    // countHits must agree with findHits on every row.
    QCOMPARE(TextSearch::countHits(text, needle), hits.size());
}

void TestTextSearch::readableText()
{
    const QString text = "hy" + Marker + "phen";
    QCOMPARE(TextSearch::readableText(text), QStringLiteral("hy-phen"));
    // The marker becomes '-' and the length stays, so hit offsets also hold in the readable text.
    QCOMPARE(TextSearch::readableText(text).size(), text.size());
}

QTEST_GUILESS_MAIN(TestTextSearch)
#include "tst_textsearch.moc"
