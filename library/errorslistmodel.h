#pragma once

#include "libraryerrortype.h"

#include <QAbstractListModel>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

class LibraryItem;
class OnlineLibrary;

// The failures shown to the user, one row per product row of the library
// (or one row for every error without a product, index -1); a new error for
// the same index replaces that row's type and text.
//
// While it follows a library, each row keeps its product: when product rows
// are inserted, removed or moved the row's index moves with its product, and
// the row goes when its product leaves the library, so that an error never
// points at another product.
class ErrorsListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ErrorsListModel)

public:
    enum Roles {
        ErrorTextRole = Qt::UserRole + 1, // 257
        ErrorItemIndexRole,               // 258
        ErrorTypeRole,                    // 259
    };

    ErrorsListModel();
    ~ErrorsListModel() override;

    static void declareQML();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void addError(LibraryErrorType::ErrorType type, const QString& text, qint64 itemIndex);

    // Rows follow the products of this library from now on; nullptr stops.
    void followLibrary(OnlineLibrary* library);

signals:
    void errorAdded(QString message);

private:
    struct ErrorEntry
    {
        LibraryErrorType::ErrorType type = LibraryErrorType::GeneralError;
        QString text;
        qint64 itemIndex = -1;
        // The product at itemIndex when the error was added; null for an
        // error without a product or an index that named none.
        QPointer<LibraryItem> item;
    };

    static QString summary(LibraryErrorType::ErrorType type, const QString& text);

    void onLibraryRowsInserted(const QModelIndex& parent, int first, int last);
    void onLibraryRowsRemoved(const QModelIndex& parent, int first, int last);
    void onLibraryRowsMoved(const QModelIndex& parent, int first, int last, const QModelIndex& destination,
                            int row);
    // After a reset or a new order: every row looks its product up again.
    void relocateAll();
    // Sets each entry's index to the one given (-1: its product left), then
    // drops the rows whose product left and announces the moved indices.
    void applyIndices(const QList<qint64>& indices);
    bool followsProducts() const;

    QList<ErrorEntry> m_entries;
    QPointer<OnlineLibrary> m_library;
    QList<QMetaObject::Connection> m_libraryConnections;
};
