/*
 * Turns JSON values from the store or the cache into text, 64-bit integers, byte sizes and local
 * date-times. Every number passes isWholeExact first, so a fraction or a number too large for a
 * double to hold exactly is never cast.
 */
#include "jsonvalues.h"

#include <cmath>

namespace {
// Above this magnitude a double skips integers, so a whole number there may already differ from
// the one that was sent.
constexpr double exactLimit = 9007199254740992.0; // 2^53

bool isWholeExact(double number)
{
    return std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < exactLimit;
}
} // namespace

namespace JsonValues {

QString toText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (isWholeExact(number))
            return QString::number(static_cast<qint64>(number));
        // Seventeen significant digits give any double back exactly, so 0.1 becomes
        // "0.10000000000000001".
        return QString::number(number, 'g', 17);
    }
    default:
        return QString();
    }
}

QString toId(const QJsonValue& value)
{
    // Without this check a fraction would pass through toText's 'g' form; here 1.5 gives an empty
    // id.
    if (value.isDouble() && !isWholeExact(value.toDouble()))
        return QString();
    return toText(value);
}

qint64 toInt64(const QJsonValue& value, qint64 fallback)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        return isWholeExact(number) ? static_cast<qint64>(number) : fallback;
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        return ok ? number : fallback;
    }
    return fallback;
}

QDateTime toDateTime(const QString& text, QChar separator)
{
    // The checks below index up to position 18; any text after position 19 is ignored.
    if (text.size() < 19)
        return QDateTime();
    const auto number = [&text](int from, int digits, int& result) {
        result = 0;
        for (int i = from; i < from + digits; ++i) {
            const QChar c = text.at(i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            result = result * 10 + (c.unicode() - '0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!number(0, 4, year) || text.at(4) != QLatin1Char('-') || !number(5, 2, month) || text.at(7) != QLatin1Char('-')
        || !number(8, 2, day) || text.at(10) != separator || !number(11, 2, hour) || text.at(13) != QLatin1Char(':')
        || !number(14, 2, minute) || text.at(16) != QLatin1Char(':') || !number(17, 2, second))
        return QDateTime();
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // Month 13, day 30 of February or hour 24 pass the digit checks but end here.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    const QDateTime result(date, time);
    // A date and time that is valid on its own can still be invalid as a local time, such as one
    // skipped by a daylight-saving change.
    return result.isValid() ? result : QDateTime();
}

qint64 toSize(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // Negative values such as -1, as well as 1.5, give 0.
    return isWholeExact(number) && number >= 0 ? static_cast<qint64>(number) : 0;
}

} // namespace JsonValues
