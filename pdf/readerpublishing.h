#pragma once

class PdfDocumentDataModel;
class PdfImageProvider;
class PdfSearchEngine;
class QQmlEngine;
class QStandardItemModel;

// Publishes the reader's objects to an engine's scenes: the context objects
// "pdfDocumentModel", "pdfium", "pdfSearchEngine" and "pdfContentsModel", and
// the image provider "pdf", which the engine owns from then on.
void publishReaderObjects(QQmlEngine* engine, PdfImageProvider* provider, PdfDocumentDataModel* model,
                          PdfSearchEngine* searchEngine, QStandardItemModel* contentsModel);
