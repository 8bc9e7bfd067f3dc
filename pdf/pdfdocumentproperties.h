#pragma once

#include <cstdint>

// What opening a file in the render worker gives.
struct PdfDocumentProperties
{
    uint16_t pageCount = 0;
    bool valid = false;
    // The engine wrapper's load status: 0 loaded, 1 unreadable, 2 not a PDF
    // or damaged, 3 password, 4 unsupported security, 5 missing; -1 none.
    int status = -1;
};
