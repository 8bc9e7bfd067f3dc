#pragma once

#include <QJsonValue>
#include <QString>

// Exact readings of values that come from the store or the library cache.
namespace JsonValues {

// An id or other text: a string as it stands; a whole number in its decimal
// form (never through a floating-point or 6-digit text form); anything else
// empty.
QString toText(const QJsonValue& value);

// A whole JSON number of magnitude below 2^53, or a string holding a decimal
// integer; anything else gives the fallback.
qint64 toInt64(const QJsonValue& value, qint64 fallback = 0);

// A size in bytes: a whole, non-negative JSON number below 2^53; anything
// else (a string, a fraction, a negative or larger number) gives 0.
qint64 toSize(const QJsonValue& value);

} // namespace JsonValues
