#pragma once

#include "pdfiumapi.h"

// The engine handles of the one loaded page of a document. It owns nothing:
// QPdfium closes the page and its text layer.
struct PageHolder
{
    PageHolder() = default;
    // Loads the page's text layer at once.
    PageHolder(FPDF_DOCUMENT document, FPDF_PAGE page);

    FPDF_DOCUMENT document = nullptr;
    FPDF_PAGE page = nullptr;
    FPDF_TEXTPAGE textPage = nullptr;
};
