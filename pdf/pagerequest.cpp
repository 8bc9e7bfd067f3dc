/*
 * Builds queue requests, deriving the page id from the page number or the page number from the id,
 * so each request carries both.
 */
#include "pagerequest.h"

#include "pageid.h"

// An id with no digits gives page 0, with a log line from the parser.
PageRequest::PageRequest(OperationCode operation, const QString& id, const QSize& size)
    : operation(operation), pageId(id), requestedSize(size), page(PageId::pageNumberFromLink(id))
{
}

PageRequest::PageRequest(OperationCode operation, const uint16_t& page, const QPointF& point)
    : operation(operation), pageId(PageId::make(page)), page(page), point(point)
{
}

PageRequest::PageRequest(OperationCode operation, Ranges ranges, const uint16_t& page)
    : operation(operation), pageId(PageId::make(page)), ranges(std::move(ranges)), page(page)
{
}
