#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

// Drives the root scene's "askFreeSpaceDialog": shows how much is to be
// downloaded and how much is free, and passes the user's answer on.
class FreeSpaceWarningDialog final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FreeSpaceWarningDialog)

public:
    explicit FreeSpaceWarningDialog(QObject* dialog, QObject* parent = nullptr);
    ~FreeSpaceWarningDialog() override;

    void setSpaceRequired(qint64 bytes);
    void setSpaceAvailable(qint64 bytes);

    // "1023 B", "2 kB", "5 MB", "12 GB": whole units, halves rounded up; a
    // negative count reads 0.
    static QString sizeText(qint64 bytes);

    // Opens the dialog; nothing happens when it has gone.
    void open();

public slots:
    void onCancel();
    void onTryAgain();

signals:
    void cancel();
    void tryAgain();

private:
    void closeDialog();

    QPointer<QObject> m_dialog;
};
