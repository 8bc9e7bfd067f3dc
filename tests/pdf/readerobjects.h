#pragma once

#include "pdfdocumentdatamodel.h"
#include "pdfimageprovider.h"
#include "pdfsearchengine.h"

#include <memory>

// The page-image provider, the page list model and its search engine, made
// and destroyed in the order of the application object (the model before the
// provider), with a fixed device pixel ratio of 1.
struct ReaderObjects
{
    ReaderObjects() : provider(std::make_unique<PdfImageProvider>(1.0))
    {
        model = std::make_unique<PdfDocumentDataModel>(provider.get());
        engine = new PdfSearchEngine(model.get());
    }

    ~ReaderObjects()
    {
        model.reset();
        provider.reset();
    }

    // As the scene opens a book: switch, open the file, take its pages.
    void open(const QString& file)
    {
        provider->switchToBook(file);
        provider->setFilename(file);
        model->updateModel();
    }

    std::unique_ptr<PdfImageProvider> provider;
    std::unique_ptr<PdfDocumentDataModel> model;
    PdfSearchEngine* engine = nullptr; // child of the model
};
