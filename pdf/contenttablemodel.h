#pragma once

#include <QStandardItemModel>

// The table of contents of the active book: one item per outline entry, its
// title as text and the 1-based number of the page it leads to (0 for none)
// as Qt::UserRole, nested as the outline is. The context object
// "pdfContentsModel"; filled by the page-image provider.
class ContentTableModel final : public QStandardItemModel
{
    Q_OBJECT

public:
    explicit ContentTableModel(QObject* parent = nullptr);

    // The entry's page number; 0 for an invalid index.
    Q_INVOKABLE int userRoleData(const QModelIndex& index) const;
};
