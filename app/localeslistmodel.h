#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QVector>

// The languages the user can choose in the settings: one row per translation
// packed under ":/localizations/", each with its locale name and the
// language's own name. Built once when created; it never changes.
// (Not final: QML derives its own element type from a creatable type.)
class LocalesListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles
    {
        LocaleNameRole = 0x101,
        NativeLanguageNameRole = 0x102,
        ModelDataRole = 0x103,
        ItemIndexRole = 0x104,
    };

    explicit LocalesListModel(QObject* parent = nullptr);
    ~LocalesListModel() override;

    // Registers the creatable type "LocalesListModel" in the QML module
    // "LocalesListModel" 1.0.
    static void declareQML();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row
    {
        QString localeName;
        QString nativeLanguageName;
        int itemIndex = 0;
    };

    QVector<Row> m_rows;

    Q_DISABLE_COPY_MOVE(LocalesListModel)
};
