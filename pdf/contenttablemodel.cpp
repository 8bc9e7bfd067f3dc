/*
 * Gives the outline model its QML role names and reads an entry's page number from Qt::UserRole.
 */
#include "contenttablemodel.h"

ContentTableModel::ContentTableModel(QObject* parent) : QStandardItemModel(parent)
{
    setItemRoleNames({{Qt::DisplayRole, "title"}, {Qt::UserRole, "pageNumber"}});
}

int ContentTableModel::userRoleData(const QModelIndex& index) const
{
    if (!index.isValid())
        return 0;
    // An item holding no number there reads as 0.
    return data(index, Qt::UserRole).toInt();
}
