/*
 * Puts the reader's objects into the engine's root context and adds the image provider, so every
 * scene that engine loads can reach them by name.
 */
#include "readerpublishing.h"

#include "pdfdocumentdatamodel.h"
#include "pdfimageprovider.h"
#include "pdfsearchengine.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QStandardItemModel>

void publishReaderObjects(QQmlEngine* engine, PdfImageProvider* provider, PdfDocumentDataModel* model,
                          PdfSearchEngine* searchEngine, QStandardItemModel* contentsModel)
{
    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("pdfDocumentModel"), model);
    context->setContextProperty(QStringLiteral("pdfium"), provider);
    context->setContextProperty(QStringLiteral("pdfSearchEngine"), searchEngine);
    context->setContextProperty(QStringLiteral("pdfContentsModel"), contentsModel);
    // The one provider object is both the "pdfium" context object and the "pdf" image source; the
    // engine now owns it, so the caller must not delete it.
    engine->addImageProvider(QStringLiteral("pdf"), provider);
}
