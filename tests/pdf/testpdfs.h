#pragma once

#include <QString>
#include <QStringList>

// Test documents for the reader, written with the project's PDF writer.
namespace TestPdfs
{

// Web link addresses placed on page 0 of the link document, one per band.
QStringList linkAddresses();

// Page 0 (612 x 792): "Hello" at the top-left corner (baseline at 10, 772,
// 12 pt), a red 100 x 100 square at the bottom-left corner, and links:
// a web link over (100, 300)-(300, 330) to webAddress(), a go-to link over
// (100, 200)-(300, 230) to page 1, a launch link over (100, 100)-(300, 130).
// Page 1 (842 x 595): "Second page". Page 2 (612 x 792): nothing at all.
// Pages 3 to pageCount - 1 (612 x 792): "Page N". pageCount >= 3.
// Page 0's square is filled with squareRed/Green/Blue.
bool writeSample(const QString& path, int pageCount = 12, double squareRed = 1, double squareGreen = 0,
                 double squareBlue = 0);
QString webAddress();

// One page (612 x 792) with a web link per address of linkAddresses(); link
// i covers the band linkBand(i) (fractions of the page from its top-left).
bool writeLinkBands(const QString& path);
double linkBandCentreY(int index);

// Pages of 612 x 792 points, each with its lines of text set from the
// top-left (12 pt Helvetica, 14 points apart), so the engine gives each page's
// text back as its lines joined by line breaks.
bool writeTextPages(const QString& path, const QList<QStringList>& pages);
// pageCount pages, each holding the one line text.
bool writeRepeatedText(const QString& path, int pageCount, const QString& text);

// A copy of source that needs the user password "secret" to be opened.
bool encrypt(const QString& source, const QString& target);

// A well-formed file whose page tree has no pages.
bool writeWithoutPages(const QString& path);

} // namespace TestPdfs
