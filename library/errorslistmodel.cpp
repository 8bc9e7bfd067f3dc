/*
 * Keeps the error rows shown to the user, keyed by library row index, and keeps those indices on
 * the same products while a library is followed. addError replaces the row with the same index or
 * appends a new one, capturing the product then at that index. The library's insert, remove and
 * move signals shift the indices arithmetically, while a reset or layout change looks each row's
 * product up again. Every path builds one new index per row and hands that list to applyIndices,
 * which updates the indices, removes the rows whose product left and announces the moved ones.
 */
#include "errorslistmodel.h"

#include "l10n.h"
#include "libraryitem.h"
#include "onlinelibrary.h"

#include <QDebug>
#include <QQmlEngine>
#include <QVector>

namespace {

// The index a row gets when its product has left the library.
constexpr qint64 Dropped = -2;

} // namespace

ErrorsListModel::ErrorsListModel() = default;

ErrorsListModel::~ErrorsListModel() = default;

void ErrorsListModel::declareQML()
{
    // QML can read the error type's enum values but cannot create the type; the string is the
    // message given if a scene tries.
    qmlRegisterUncreatableType<LibraryErrorType>("LibraryModelData", 1, 0, "LibraryErrorType",
                                                 QStringLiteral("Error class uncreatable"));
}

int ErrorsListModel::rowCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent)
    return m_entries.size();
}

QVariant ErrorsListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_entries.size())
        return QVariant();
    const ErrorEntry& entry = m_entries.at(index.row());
    switch (role) {
    case ErrorTextRole:
        return entry.text;
    case ErrorItemIndexRole:
        // Delivered as a 64-bit integer, -1 for an error without a product.
        return QVariant::fromValue<qint64>(entry.itemIndex);
    case ErrorTypeRole:
        return static_cast<int>(entry.type);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ErrorsListModel::roleNames() const
{
    return {
        {ErrorTextRole, "errorText"},
        {ErrorItemIndexRole, "errorItemIndex"},
        {ErrorTypeRole, "errorType"},
    };
}

void ErrorsListModel::addError(LibraryErrorType::ErrorType type, const QString& text, qint64 itemIndex)
{
    qDebug() << "Add item to error list model" << static_cast<int>(type) << text << " INDEX: " << itemIndex;

    // The first row with the same index is reused, so all errors without a product (index -1)
    // share one row.
    int row = -1;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).itemIndex == itemIndex) {
            row = i;
            break;
        }
    }

    if (row >= 0) {
        ErrorEntry& entry = m_entries[row];
        entry.type = type;
        entry.text = text;
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed, {ErrorTextRole, ErrorTypeRole});
    } else {
        ErrorEntry entry;
        entry.type = type;
        entry.text = text;
        entry.itemIndex = itemIndex;
        // The product is captured only while a library is followed and the index names one of its
        // rows. Otherwise item stays null, and a later reset drops the row.
        if (m_library && itemIndex >= 0 && itemIndex < m_library->rowCount())
            entry.item = m_library->libraryItem(static_cast<int>(itemIndex));
        beginInsertRows(QModelIndex(), m_entries.size(), m_entries.size());
        m_entries.append(entry);
        endInsertRows();
    }

    // The message is the type's localized summary, or the error's own text for a general error.
    emit errorAdded(summary(type, text));
}

QString ErrorsListModel::summary(LibraryErrorType::ErrorType type, const QString& text)
{
    const L10n texts;
    switch (type) {
    case LibraryErrorType::DownloadError:
        return texts.someFilesFailedToDownload();
    case LibraryErrorType::UpdateFileError:
        return texts.someFilesFailedToUpdate();
    case LibraryErrorType::DeleteFileError:
        return texts.someFilesFailedToDelete();
    case LibraryErrorType::RefreshLibraryError:
        return texts.errorRefreshingLibrary();
    case LibraryErrorType::GeneralError:
        break;
    }
    return text;
}

void ErrorsListModel::followLibrary(OnlineLibrary* library)
{
    // The old connections go first, so the previous library's signals no longer shift these rows.
    for (const QMetaObject::Connection& connection : qAsConst(m_libraryConnections))
        disconnect(connection);
    m_libraryConnections.clear();
    m_library = library;
    if (!library)
        return;

    // Rows already listed take the products now at their indices.
    for (ErrorEntry& entry : m_entries) {
        if (entry.itemIndex >= 0 && entry.itemIndex < library->rowCount())
            entry.item = library->libraryItem(static_cast<int>(entry.itemIndex));
    }

    m_libraryConnections = {
        connect(library, &QAbstractItemModel::rowsInserted, this, &ErrorsListModel::onLibraryRowsInserted),
        connect(library, &QAbstractItemModel::rowsRemoved, this, &ErrorsListModel::onLibraryRowsRemoved),
        connect(library, &QAbstractItemModel::rowsMoved, this, &ErrorsListModel::onLibraryRowsMoved),
        connect(library, &QAbstractItemModel::modelReset, this, &ErrorsListModel::relocateAll),
        connect(library, &QAbstractItemModel::layoutChanged, this, &ErrorsListModel::relocateAll),
    };
}

// True when any row names a product index. When every row has index -1, no library change can
// affect them, and the handlers skip the work.
bool ErrorsListModel::followsProducts() const
{
    for (const ErrorEntry& entry : m_entries) {
        if (entry.itemIndex >= 0)
            return true;
    }
    return false;
}

void ErrorsListModel::onLibraryRowsInserted(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid() || !followsProducts())
        return;
    const qint64 count = last - first + 1;
    QList<qint64> indices;
    indices.reserve(m_entries.size());
    // Example: rows 3 to 4 inserted (count 2): index 5 becomes 7, index 2 stays, and -1 is never
    // at or past first.
    for (const ErrorEntry& entry : qAsConst(m_entries))
        indices.append(entry.itemIndex >= first ? entry.itemIndex + count : entry.itemIndex);
    applyIndices(indices);
}

void ErrorsListModel::onLibraryRowsRemoved(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid() || !followsProducts())
        return;
    const qint64 count = last - first + 1;
    QList<qint64> indices;
    indices.reserve(m_entries.size());
    for (const ErrorEntry& entry : qAsConst(m_entries)) {
        // Example: rows 2 to 3 removed: index 1 stays, 3 is dropped, 5 becomes 3, and -1 stays.
        if (entry.itemIndex < first)
            indices.append(entry.itemIndex);
        else if (entry.itemIndex <= last)
            indices.append(Dropped);
        else
            indices.append(entry.itemIndex - count);
    }
    applyIndices(indices);
}

void ErrorsListModel::onLibraryRowsMoved(const QModelIndex& parent, int first, int last,
                                         const QModelIndex& destination, int row)
{
    if (parent.isValid() || destination.isValid() || !followsProducts())
        return;
    // Moving [first, last] before `row`: the block and the rows it passes
    // shift against each other.
    const qint64 count = last - first + 1;
    QList<qint64> indices;
    indices.reserve(m_entries.size());
    for (const ErrorEntry& entry : qAsConst(m_entries)) {
        qint64 index = entry.itemIndex;
        // Example: rows 1 to 2 moved before row 5 (count 2): index 1 becomes 3 and 2 becomes 4,
        // while 3 and 4 fall back to 1 and 2. Index 5 and -1 stay.
        if (index >= first && index <= last)
            index += (row > last ? row - last - 1 : row - first);
        else if (row > last && index > last && index < row)
            index -= count;
        else if (row < first && index >= row && index < first)
            index += count;
        indices.append(index);
    }
    applyIndices(indices);
}

void ErrorsListModel::relocateAll()
{
    if (!m_library || !followsProducts())
        return;
    QList<qint64> indices;
    indices.reserve(m_entries.size());
    for (const ErrorEntry& entry : qAsConst(m_entries)) {
        // Rows without a product keep -1.
        if (entry.itemIndex < 0) {
            indices.append(entry.itemIndex);
            continue;
        }
        // A row that named no product cannot be followed through a reset.
        const int row = entry.item ? m_library->indexByLibraryItem(entry.item) : -1;
        indices.append(row >= 0 ? row : Dropped);
    }
    applyIndices(indices);
}

void ErrorsListModel::applyIndices(const QList<qint64>& indices)
{
    // Precondition: indices holds one value per row, in row order.
    QVector<bool> moved(m_entries.size(), false);
    for (int i = 0; i < m_entries.size(); ++i) {
        const qint64 index = indices.at(i);
        // Dropped is -2, apart from -1, so a row for an error without a product is never taken for
        // one whose product left.
        if (index != Dropped && index != m_entries.at(i).itemIndex) {
            m_entries[i].itemIndex = index;
            moved[i] = true;
        }
    }
    // Rows are removed from the back, so the rows still to check keep their positions. moved loses
    // the same slot to stay aligned with m_entries.
    for (int i = m_entries.size() - 1; i >= 0; --i) {
        if (indices.at(i) != Dropped)
            continue;
        beginRemoveRows(QModelIndex(), i, i);
        m_entries.removeAt(i);
        endRemoveRows();
        moved.remove(i);
    }
    // Index changes are announced after the removals, so they carry the final row numbers.
    for (int i = 0; i < m_entries.size(); ++i) {
        if (moved.at(i))
            emit dataChanged(index(i), index(i), {ErrorItemIndexRole});
    }
}
