#pragma once

#include <atomic>

// Initialises the PDF engine once for the process and releases it once at
// exit. The one instance is a static object, built before main runs.
//
// Releasing the engine under an open document would crash when that document
// is closed later, so the release is skipped while any document is open (the
// process is ending anyway); the application deletes the reader's objects
// before main returns, so normally every document is closed by then.
class PdfiumGlobal final
{
public:
    PdfiumGlobal(const PdfiumGlobal&) = delete;
    PdfiumGlobal& operator=(const PdfiumGlobal&) = delete;

    static bool isInitialized();

    // Bookkeeping of open engine documents, kept by QPdfium.
    static void documentOpened();
    static void documentClosed();
    static int openDocumentCount();

private:
    PdfiumGlobal();
    ~PdfiumGlobal();

    static PdfiumGlobal s_instance;
    static std::atomic<bool> s_initialized;
    static std::atomic<int> s_openDocuments;
};
