#pragma once

// The PDF engine's C interface, as far as the reader uses it: the prebuilt
// libpdfium.so exports these functions with C linkage. The declarations follow
// the engine's documented signatures type for type (unsigned long stays
// unsigned long: 64 bits here), since the compiler cannot check them against
// the library; the pdfium_symbols test checks that each name is exported.
// Every function is declared on a line of its own starting with its return
// type, which that test relies on.

extern "C" {

// Opaque handles: distinct incomplete types, so handles cannot be mixed up.
typedef struct fpdf_document_t__* FPDF_DOCUMENT;
typedef struct fpdf_page_t__* FPDF_PAGE;
typedef struct fpdf_textpage_t__* FPDF_TEXTPAGE;
typedef struct fpdf_bitmap_t__* FPDF_BITMAP;
typedef struct fpdf_link_t__* FPDF_LINK;
typedef struct fpdf_action_t__* FPDF_ACTION;
typedef struct fpdf_bookmark_t__* FPDF_BOOKMARK;
typedef struct fpdf_dest_t__* FPDF_DEST;

typedef int FPDF_BOOL;
typedef float FS_FLOAT;
typedef const char* FPDF_STRING;
typedef const char* FPDF_BYTESTRING;

// FPDF_GetLastError
#define FPDF_ERR_SUCCESS 0
#define FPDF_ERR_UNKNOWN 1
#define FPDF_ERR_FILE 2
#define FPDF_ERR_FORMAT 3
#define FPDF_ERR_PASSWORD 4
#define FPDF_ERR_SECURITY 5
#define FPDF_ERR_PAGE 6

// FPDFBitmap_CreateEx formats
#define FPDFBitmap_BGRA 4

// FPDF_RenderPageBitmap flags
#define FPDF_ANNOT 0x01
#define FPDF_REVERSE_BYTE_ORDER 0x10
#define FPDF_PRINTING 0x800
#define FPDF_RENDER_NO_SMOOTHIMAGE 0x2000

// FPDFAction_GetType
#define PDFACTION_UNSUPPORTED 0
#define PDFACTION_GOTO 1
#define PDFACTION_REMOTEGOTO 2
#define PDFACTION_URI 3
#define PDFACTION_LAUNCH 4
#define PDFACTION_EMBEDDEDGOTO 5

// Library
void FPDF_InitLibrary(void);
void FPDF_DestroyLibrary(void);

// Document. The path is UTF-8. FPDF_GetLastError is meaningful only right
// after a call that failed.
FPDF_DOCUMENT FPDF_LoadDocument(FPDF_STRING file_path, FPDF_BYTESTRING password);
unsigned long FPDF_GetLastError(void);
int FPDF_GetPageCount(FPDF_DOCUMENT document);
void FPDF_CloseDocument(FPDF_DOCUMENT document);

// Page; sizes in points.
FPDF_PAGE FPDF_LoadPage(FPDF_DOCUMENT document, int page_index);
void FPDF_ClosePage(FPDF_PAGE page);
double FPDF_GetPageWidth(FPDF_PAGE page);
double FPDF_GetPageHeight(FPDF_PAGE page);

// Rendering into a caller-owned buffer; destroying the bitmap leaves the
// buffer alone.
FPDF_BITMAP FPDFBitmap_CreateEx(int width, int height, int format, void* first_scan, int stride);
void FPDF_RenderPageBitmap(FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y, int size_x, int size_y, int rotate, int flags);
void FPDFBitmap_Destroy(FPDF_BITMAP bitmap);

// Text layer. FPDFText_GetText writes at most count characters and a
// terminator and returns the UTF-16 units written, terminator included.
FPDF_TEXTPAGE FPDFText_LoadPage(FPDF_PAGE page);
void FPDFText_ClosePage(FPDF_TEXTPAGE text_page);
int FPDFText_CountChars(FPDF_TEXTPAGE text_page);
int FPDFText_GetText(FPDF_TEXTPAGE text_page, int start_index, int count, unsigned short* result);
int FPDFText_CountRects(FPDF_TEXTPAGE text_page, int start_index, int count);
FPDF_BOOL FPDFText_GetRect(FPDF_TEXTPAGE text_page, int rect_index, double* left, double* top, double* right, double* bottom);

// Links and actions. FPDFAction_GetURIPath returns the length in bytes,
// terminator included; without a big enough buffer it writes nothing.
FPDF_LINK FPDFLink_GetLinkAtPoint(FPDF_PAGE page, double x, double y);
FPDF_ACTION FPDFLink_GetAction(FPDF_LINK link);
unsigned long FPDFAction_GetType(FPDF_ACTION action);
unsigned long FPDFAction_GetURIPath(FPDF_DOCUMENT document, FPDF_ACTION action, void* buffer, unsigned long buflen);

// Outline. A null bookmark asks for the first top-level entry; titles are
// UTF-16LE, lengths in bytes with the terminator.
FPDF_BOOKMARK FPDFBookmark_GetFirstChild(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark);
FPDF_BOOKMARK FPDFBookmark_GetNextSibling(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark);
unsigned long FPDFBookmark_GetTitle(FPDF_BOOKMARK bookmark, void* buffer, unsigned long buflen);
FPDF_ACTION FPDFBookmark_GetAction(FPDF_BOOKMARK bookmark);
FPDF_DEST FPDFBookmark_GetDest(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark);
FPDF_DEST FPDFAction_GetDest(FPDF_DOCUMENT document, FPDF_ACTION action);
int FPDFDest_GetDestPageIndex(FPDF_DOCUMENT document, FPDF_DEST dest);
FPDF_BOOL FPDFDest_GetLocationInPage(FPDF_DEST dest, FPDF_BOOL* hasXVal, FPDF_BOOL* hasYVal, FPDF_BOOL* hasZoomVal, FS_FLOAT* x, FS_FLOAT* y, FS_FLOAT* zoom);

} // extern "C"
