#pragma once

#include <QString>

#include <cstdint>

// The text by which the scene, the page model, the image provider and the
// render queue name a page image: the 0-based page index and the mode (always
// 1, a plain page image) joined by '_', so page 12 is "12_1".
//
// PdfDocumentDataModel::makePageId and PdfImageProvider::pageNumberFromLink
// are these two functions.
namespace PageId
{

constexpr char FieldSeparator = '_';
constexpr int PlainImageMode = 1;

QString make(int row);

// The first run of decimal digits anywhere in text, as a page number; 0 (and
// a log line) when there is none or it does not fit 16 bits.
uint16_t pageNumberFromLink(const QString& text);

} // namespace PageId
