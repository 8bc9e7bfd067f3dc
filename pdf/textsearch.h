#pragma once

#include <QString>
#include <QVector>

// Case-insensitive search in a page's text as the engine extracts it.
//
// The engine puts U+FFFE where a line ends in a hyphen that breaks a word;
// matching skips that marker and the line break after it, so "hyphen" is
// found in "hy<U+FFFE>\r\nphen", and a hit is given in the page's own
// character positions, covering both halves and what lies between them.
namespace TextSearch
{

constexpr QChar LineEndHyphen = QChar(0xFFFE);

struct Hit
{
    int start = 0; // first character of the hit in the page text
    int count = 0; // characters up to and including the hit's last one
};

// Every occurrence of needle in text, overlapping ones included, ordered by
// start; none for an empty needle.
QVector<Hit> findHits(const QString& text, const QString& needle);

// The number of findHits(text, needle), without building the list.
int countHits(const QString& text, const QString& needle);

// The text as the scenes see it: the line-end hyphen marker is a hyphen
// again (one character for one, so positions keep their meaning).
QString readableText(QString text);

} // namespace TextSearch
