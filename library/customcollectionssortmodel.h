#pragma once

#include <QMetaObject>
#include <QSortFilterProxyModel>

// The collections in name order, without regard to letter case; among equal
// names the one with fewer products comes first. A change of a member count
// re-sorts, since it may swap two collections of the same name.
class CustomCollectionsSortModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomCollectionsSortModel)

public:
    explicit CustomCollectionsSortModel(QObject* parent = nullptr);
    ~CustomCollectionsSortModel() override;

    void setSourceModel(QAbstractItemModel* source) override;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private slots:
    void onSourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles);

private:
    QMetaObject::Connection m_sourceDataChanged;
};
