#pragma once

#include "qpdfiumpage.h"

#include <QPointF>
#include <QSharedPointer>
#include <QSize>
#include <QString>

#include <cstdint>

// One request through the render worker's queue, copied in and out.
class PageRequest
{
public:
    enum OperationCode
    {
        NoOperation = 0,
        RenderPage = 1,   // render the page image of the id into the page cache
        HoverLink = 2,    // report the web link under the point when it changed
        OpenLink = 3,     // open the web link under the point
        PrefetchPage = 4, // highlight rectangles, then a render nobody is told of
        Highlight = 6,    // highlight rectangles
    };

    using Ranges = QSharedPointer<QPdfiumPage::TextRangeSet>;

    PageRequest() = default;
    // page is the id's page number.
    PageRequest(OperationCode operation, const QString& id, const QSize& size);
    // The id is the page's.
    PageRequest(OperationCode operation, const uint16_t& page, const QPointF& point);
    PageRequest(OperationCode operation, Ranges ranges, const uint16_t& page);

    OperationCode operation = NoOperation;
    QString pageId;
    QSize requestedSize{-1, -1};
    Ranges ranges;
    uint16_t page = 0;
    // Fractions of the page's width and height from its top-left corner.
    QPointF point;
    // The worker's document generation when the request was queued; a
    // request older than the open document is dropped.
    quint64 generation = 0;
};
