#pragma once

#include <functional>

class QAbstractItemModel;
class QQuickView;

// The scenes' views make the rows beyond their edges in the background, one
// at a time. In Qt 5.15 a view that is still making a row when its model
// drops rows or lays them out anew keeps that row's index and cancels it by
// that index later (at its next reset, or at its own end), when the model may
// no longer have it: "DelegateModel::cancel: index out range". So before a
// model the scenes show drops rows, is reset or is laid out anew, the rows
// the engine is making are finished while the model still holds them, when
// a view of the model in the window may be making a row the change leaves
// out of range. A sort (the same rows in another order) leaves every index
// in range, and a view making rows near its top keeps them in range of a
// change that leaves more rows than that.
//
// rowsAfterChange tells, while the model announces a new layout or a reset,
// how many rows it will hold after it (-1 when it cannot tell); without it,
// every row may go.
void finishViewRowsBeforeChanges(QQuickView* view, QAbstractItemModel* model,
                                 std::function<int()> rowsAfterChange = nullptr);
