#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>

// Exact readings of values that come from the store or the library cache.
namespace JsonValues {

// An id or other text: a string as it stands; a whole number in its decimal
// form (never through a floating-point or 6-digit text form); anything else
// empty.
QString toText(const QJsonValue& value);

// A store id: a string as it stands, or a whole JSON number of magnitude
// below 2^53 in its decimal digits; anything else (a fraction, a larger
// number that a double no longer holds exactly) is no id and gives empty.
QString toId(const QJsonValue& value);

// A whole JSON number of magnitude below 2^53, or a string holding a decimal
// integer; anything else gives the fallback.
qint64 toInt64(const QJsonValue& value, qint64 fallback = 0);

// A size in bytes: a whole, non-negative JSON number below 2^53; anything
// else (a string, a fraction, a negative or larger number) gives 0.
qint64 toSize(const QJsonValue& value);

// A date and time as the store writes them, "yyyy-MM-dd", the separator,
// "hh:mm:ss", read from the first 19 characters as local time; invalid
// unless they are of that form and name a valid local time. The same value
// as QDateTime::fromString with that format, at a tenth of its cost: a
// refresh reads two of them for every file of the library.
QDateTime toDateTime(const QString& text, QChar separator);

} // namespace JsonValues
