#pragma once

#include "settings.h"

#include <QObject>
#include <QPointer>

// Drives the root scene's "pdfChooseDialog" for one question: which viewer
// opens PDF files. Opens the dialog when created, stores the answer and
// deletes itself once answered.
class PdfViewerChooseDialog final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PdfViewerChooseDialog)

public:
    explicit PdfViewerChooseDialog(QObject* dialog, QObject* parent = nullptr);
    ~PdfViewerChooseDialog() override;

    // Dismissed stores nothing and completes nothing.
    void saveAnswer(Settings::PdfViewerOptions option);

public slots:
    void onYesClicked();
    void onNoClicked();
    void rejected();

signals:
    // A viewer was chosen and stored.
    void completed();

private:
    QPointer<QObject> m_dialog;
};
