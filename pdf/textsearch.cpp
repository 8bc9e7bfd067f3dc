/*
 * Searches page text case-insensitively after joining lines split by the hyphen marker, then maps
 * each hit back to the page's own positions. The joining step yields the joined text and a
 * position map. One hit walker feeds both findHits and countHits through a callback.
 */
#include "textsearch.h"

namespace TextSearch
{

namespace
{

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// The text with each line-end hyphen marker and the line break after it left
// out, and for each character kept its position in the original text.
struct Joined
{
    QString text;
    QVector<int> positions;
};

Joined joinHyphenatedLines(const QString& text)
{
    Joined joined;
    // An empty positions list means each position maps to itself; forEachHit checks for exactly
    // that.
    if (!text.contains(LineEndHyphen)) {
        joined.text = text;
        return joined; // positions are the identity
    }
    joined.text.reserve(text.size());
    joined.positions.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == LineEndHyphen) {
            // Drops the marker and every \r or \n right after it. For "hy<U+FFFE>\r\nphen", the
            // joined text is "hyphen" with positions 0,1,4,5,6,7.
            while (i + 1 < text.size() && isLineBreak(text.at(i + 1)))
                ++i;
            continue;
        }
        joined.text.append(text.at(i));
        joined.positions.append(i);
    }
    return joined;
}

template <typename OnHit> void forEachHit(const QString& text, const QString& needle, OnHit onHit)
{
    if (needle.isEmpty() || text.isEmpty())
        return;
    const Joined joined = joinHyphenatedLines(text);
    // Searching again from at + 1, not past the hit, keeps overlapping hits.
    for (int at = joined.text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
         at = joined.text.indexOf(needle, at + 1, Qt::CaseInsensitive)) {
        if (joined.positions.isEmpty()) {
            onHit(Hit{at, int(needle.size())});
        } else {
            const int first = joined.positions.at(at);
            // For "hyphen" found at 0, first is 0 and last is positions[5] = 7. The hit count is
            // 8, taking in the marker and the line break.
            const int last = joined.positions.at(at + needle.size() - 1);
            onHit(Hit{first, last - first + 1});
        }
    }
}

} // namespace

QVector<Hit> findHits(const QString& text, const QString& needle)
{
    QVector<Hit> hits;
    forEachHit(text, needle, [&hits](const Hit& hit) { hits.append(hit); });
    return hits;
}

int countHits(const QString& text, const QString& needle)
{
    int count = 0;
    forEachHit(text, needle, [&count](const Hit&) { ++count; });
    return count;
}

QString readableText(QString text)
{
    text.replace(LineEndHyphen, QLatin1Char('-'));
    return text;
}

} // namespace TextSearch
