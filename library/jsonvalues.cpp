#include "jsonvalues.h"

#include <cmath>

namespace {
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
        return QString::number(number, 'g', 17);
    }
    default:
        return QString();
    }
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

qint64 toSize(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    return isWholeExact(number) && number >= 0 ? static_cast<qint64>(number) : 0;
}

} // namespace JsonValues
