/*
 * Builds page ids from a row, and reads a page number back out of an id or an image address.
 */
#include "pageid.h"

#include <QDebug>
#include <QRegularExpression>

namespace PageId
{

QString make(int row)
{
    return QString::number(row) + QLatin1Char(FieldSeparator) + QString::number(PlainImageMode);
}

uint16_t pageNumberFromLink(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("(\\d+)"));
    const QString match = digits.match(text).captured(1);
    bool ok = false;
    const ushort page = match.toUShort(&ok);
    if (!ok) {
        qDebug().nospace() << "ERROR: " << "Error on parsing " << match;
        return 0;
    }
    return page;
}

} // namespace PageId
