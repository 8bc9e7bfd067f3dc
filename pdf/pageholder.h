#pragma once

#include "pdfiumapi.h"

// The engine handles of the one loaded page of a document. It owns nothing:
// QPdfium closes the page and its text layer.
//
// The text layer is loaded when it is first asked for, not with the page:
// building it costs a fifth of a render, and a render never needs it.
struct PageHolder
{
    PageHolder() = default;
    PageHolder(FPDF_DOCUMENT document, FPDF_PAGE page);

    // The page's text layer, loaded on the first call; null when none.
    FPDF_TEXTPAGE textLayer();

    FPDF_DOCUMENT document = nullptr;
    FPDF_PAGE page = nullptr;
    FPDF_TEXTPAGE textPage = nullptr;
    bool textLoaded = false;
};
