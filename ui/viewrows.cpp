#include "viewrows.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QMetaProperty>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickView>

#include <algorithm>
#include <climits>

namespace {

// A view of the model whose rows in the making cannot be told.
constexpr int AnyRow = INT_MAX;

void finishRowsInTheMaking(QQmlIncubationController* controller)
{
    // A finished row may ask for the next one; the rounds are bounded all the same.
    for (int round = 0; round < 50 && controller->incubatingObjectCount() > 0; ++round)
        controller->incubateFor(20);
}

// The object an item shows through its "model" property; null for none.
// The property is looked up once per type: the walk meets every item of
// the window.
const QObject* shownModel(const QQuickItem* item)
{
    static QHash<const QMetaObject*, int> modelProperty;
    const QMetaObject* type = item->metaObject();
    auto found = modelProperty.constFind(type);
    if (found == modelProperty.cend())
        found = modelProperty.insert(type, type->indexOfProperty("model"));
    return *found < 0 ? nullptr : type->property(*found).read(item).value<QObject*>();
}

// The highest row a list or a grid holds a delegate for (or is making one
// for, once it has begun): its delegates are the items of its content,
// each with its row in its context. -1 for none.
int highestRowHeld(const QQuickItem* view)
{
    const auto* content = view->property("contentItem").value<QQuickItem*>();
    if (!content)
        return -1;
    int highest = -1;
    for (const QQuickItem* delegate : content->childItems()) {
        const QQmlContext* context = qmlContext(delegate);
        if (!context || !context->isValid())
            continue;
        bool isRow = false;
        const int row = context->contextProperty(QStringLiteral("index")).toInt(&isRow);
        if (isRow)
            highest = std::max(highest, row);
    }
    return highest;
}

// The highest row a view of the model under the item may be making: a list
// or a grid makes the row after the last one it holds or the one before
// the first, so none beyond the row after the highest it holds. -1 when no
// view shows the model; AnyRow when one shows it whose rows cannot be told
// (no delegate yet, another kind of view, a delegate model in between).
int highestRowInTheMaking(const QQuickItem* item, const QAbstractItemModel* model)
{
    int highest = -1;
    const QObject* shown = shownModel(item);
    if (shown == model) {
        const int held = item->inherits("QQuickItemView") ? highestRowHeld(item) : -1;
        highest = held >= 0 ? held + 1 : AnyRow;
    } else if (shown && shown->property("model").value<QObject*>() == model) {
        highest = AnyRow;
    }
    const QList<QQuickItem*> children = item->childItems();
    for (auto child = children.cbegin(); child != children.cend() && highest != AnyRow; ++child)
        highest = std::max(highest, highestRowInTheMaking(*child, model));
    return highest;
}

} // namespace

void finishViewRowsBeforeChanges(QQuickView* view, QAbstractItemModel* model, std::function<int()> rowsAfterChange)
{
    const QPointer<QQuickView> window(view);
    // Finishes the rows in the making unless every view of the model in the
    // window makes rows below the rows the change leaves; a model no view of
    // the window shows may be shown where the walk does not reach (a closed
    // dialog).
    const auto finishFor = [window, model](int rowsAfter) {
        QQmlIncubationController* controller = window ? window->engine()->incubationController() : nullptr;
        if (!controller || controller->incubatingObjectCount() == 0)
            return;
        const int highest = highestRowInTheMaking(window->contentItem(), model);
        if (highest < 0 || highest >= rowsAfter)
            finishRowsInTheMaking(controller);
    };
    const auto rowsAfterAnew = [rowsAfterChange = std::move(rowsAfterChange)] {
        return rowsAfterChange ? std::max(0, rowsAfterChange()) : 0;
    };
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, view,
                     [model, finishFor](const QModelIndex& parent, int first, int last) {
                         finishFor(model->rowCount() - (parent.isValid() ? 0 : last - first + 1));
                     });
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, view,
                     [finishFor, rowsAfterAnew] { finishFor(rowsAfterAnew()); });
    QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, view,
                     [finishFor, rowsAfterAnew](const QList<QPersistentModelIndex>&,
                                                QAbstractItemModel::LayoutChangeHint hint) {
                         // The same rows in another order: every index a view holds stays in range.
                         if (hint == QAbstractItemModel::VerticalSortHint
                             || hint == QAbstractItemModel::HorizontalSortHint)
                             return;
                         finishFor(rowsAfterAnew());
                     });
}
