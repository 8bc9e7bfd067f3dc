/*
 * Loads a page's text layer on first request only; a failed load is not retried.
 */
#include "pageholder.h"

PageHolder::PageHolder(FPDF_DOCUMENT document, FPDF_PAGE page) : document(document), page(page) {}

FPDF_TEXTPAGE PageHolder::textLayer()
{
    if (!textLoaded && page) {
        textPage = FPDFText_LoadPage(page);
        textLoaded = true;
    }
    return textPage;
}
