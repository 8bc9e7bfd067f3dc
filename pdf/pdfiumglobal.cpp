/*
 * Initialises the engine once through the static instance and, at exit, releases it only when the
 * open-document count, raised and lowered by the bookkeeping calls, is zero.
 */
#include "pdfiumglobal.h"

#include "pdfiumapi.h"

// Constant-initialised, so they are ready before any dynamic initialisation.
std::atomic<bool> PdfiumGlobal::s_initialized{false};
std::atomic<int> PdfiumGlobal::s_openDocuments{0};

PdfiumGlobal PdfiumGlobal::s_instance;

PdfiumGlobal::PdfiumGlobal()
{
    if (!s_initialized.exchange(true))
        FPDF_InitLibrary();
}

PdfiumGlobal::~PdfiumGlobal()
{
    // Leaving the flag set here keeps isInitialized true, so documents closed later still reach
    // the engine.
    if (s_openDocuments.load() > 0)
        return;
    if (s_initialized.exchange(false))
        FPDF_DestroyLibrary();
}

bool PdfiumGlobal::isInitialized()
{
    return s_initialized.load();
}

void PdfiumGlobal::documentOpened()
{
    ++s_openDocuments;
}

void PdfiumGlobal::documentClosed()
{
    --s_openDocuments;
}

int PdfiumGlobal::openDocumentCount()
{
    return s_openDocuments.load();
}
