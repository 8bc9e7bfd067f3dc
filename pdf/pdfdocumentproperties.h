#pragma once

#include <cstdint>

// What opening a file in the render worker gives.
struct PdfDocumentProperties
{
    uint16_t pageCount = 0;
    bool valid = false;
};
