#include "pageholder.h"

PageHolder::PageHolder(FPDF_DOCUMENT document, FPDF_PAGE page)
    : document(document), page(page), textPage(page ? FPDFText_LoadPage(page) : nullptr)
{
}
