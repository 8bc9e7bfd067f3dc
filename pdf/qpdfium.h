#pragma once

#include "pageholder.h"
#include "qpdfiumpage.h"

#include <QSet>
#include <QString>

class QStandardItem;
class QStandardItemModel;

// One open document of the PDF engine with at most one loaded page. Not safe
// for concurrent use: its owner serialises every call.
class QPdfium
{
public:
    // Results of loadFile.
    enum Status
    {
        NothingLoaded = -1,
        Loaded = 0,
        FileError = 1,      // could not be opened or read
        FormatError = 2,    // not a PDF file, or damaged
        PasswordError = 3,  // a password is needed, or the given one is wrong
        SecurityError = 4,  // unsupported security scheme
        FileMissing = 5,    // no file at that path
    };

    // Outline levels below this many are not read: each level is a level of
    // recursion here and in the item tree, and real outlines are shallow.
    static constexpr int MaxOutlineDepth = 64;
    // Outline entries past this many are not read: an outline may be made
    // wide without end.
    static constexpr int MaxOutlineItems = 10000;

    QPdfium();
    QPdfium(const QString& fileName, const QString& password);
    virtual ~QPdfium();
    QPdfium(const QPdfium&) = delete;
    QPdfium& operator=(const QPdfium&) = delete;

    int loadFile(const QString& fileName, const QString& password);
    bool isValid() const;
    int status() const;
    int pageCount() const;
    QString fileName() const;

    // Loads page index, replacing the page loaded before; an index outside
    // the document gives a page of size 0.
    QPdfiumPage page(int index);

    // Walks the document outline into model (appending rows); false when the
    // document is not valid.
    bool fillContentModel(QStandardItemModel* model);

private:
    void close();
    void closePage();
    // Records and logs a failed load; returns status.
    int loadFailed(int status);
    void parseTableOfContentBranch(QStandardItemModel* model, QStandardItem* parent, FPDF_BOOKMARK bookmark,
                                   QSet<FPDF_BOOKMARK>& visited, int depth);

    FPDF_DOCUMENT m_document = nullptr;
    PageHolder m_loadedPage;
    QString m_fileName;
    int m_pageCount = 0;
    int m_status = NothingLoaded;
};
