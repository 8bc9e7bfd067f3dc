/*
 * Lists one row per file under ":/localizations/", taking the locale name from the file name and a
 * native language name from the interface texts or from QLocale. Rows of the preferred languages
 * in `known` come first, the others follow in file-name order. QML reads each row through the role
 * names below.
 */
#include "localeslistmodel.h"

#include "l10n.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QQmlEngine>

LocalesListModel::LocalesListModel(QObject* parent) : QAbstractListModel(parent)
{
    const L10n texts;

    // The languages of the preferred order, each with its own name as the
    // interface texts give it; any other language is appended as it is found.
    struct Known
    {
        QLocale::Language language;
        QString nativeName;
    };
    const Known known[] = {
        {QLocale::English, texts.englishNativeLanguageName()},
        {QLocale::Russian, texts.russianNativeLanguageName()},
        {QLocale::German, texts.germanNativeLanguageName()},
        {QLocale::French, texts.frenchNativeLanguageName()},
        {QLocale::Spanish, texts.spanishNativeLanguageName()},
        {QLocale::Italian, texts.italianNativeLanguageName()},
        {QLocale::Portuguese, texts.portugueseNativeLanguageName()},
    };

    const QFileInfoList entries =
        QDir(QStringLiteral(":/localizations/")).entryInfoList({QStringLiteral("*")}, QDir::Files, QDir::Name);
    for (const QFileInfo& entry : entries) {
        Row row;
        // The file name without its last suffix, so "de.qm" gives "de".
        row.localeName = entry.completeBaseName();
        const QLocale locale(row.localeName);
        row.itemIndex = -1;
        for (int i = 0; i < int(std::size(known)); ++i) {
            if (known[i].language == locale.language()) {
                row.nativeLanguageName = known[i].nativeName;
                row.itemIndex = i;
                break;
            }
        }
        // The language is not in `known`, so its itemIndex is the row count at this point and the
        // row is appended.
        if (row.itemIndex < 0) {
            row.nativeLanguageName = locale.nativeLanguageName();
            row.itemIndex = m_rows.size();
        }
        // A position at or beyond the end appends.
        m_rows.insert(std::min(row.itemIndex, int(m_rows.size())), row);
    }
}

LocalesListModel::~LocalesListModel() = default;

void LocalesListModel::declareQML()
{
    qmlRegisterType<LocalesListModel>("LocalesListModel", 1, 0, "LocalesListModel");
}

int LocalesListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invalid root index has rows.
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant LocalesListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case LocaleNameRole:
        return row.localeName;
    case NativeLanguageNameRole:
    // The same name also answers modelData, so a delegate that reads modelData shows the native
    // name.
    case ModelDataRole:
        return row.nativeLanguageName;
    case ItemIndexRole:
        return row.itemIndex;
    default:
        return {};
    }
}

QHash<int, QByteArray> LocalesListModel::roleNames() const
{
    return {
        {LocaleNameRole, "localeName"},
        {NativeLanguageNameRole, "nativeLanguageName"},
        {ModelDataRole, "modelData"},
        {ItemIndexRole, "itemIndex"},
    };
}
