#pragma once

class QAbstractItemModel;
class QQmlEngine;

// The scenes' views make the rows beyond their edges in the background. In
// Qt 5.15 a view that is still making a row when its model drops rows or
// lays them out anew keeps that row's index and cancels it by that index
// later (at its next reset, or at its own end), when the model no longer has
// it: "DelegateModel::cancel: index out range". So the rows the engine is
// making are finished before a model the scenes show drops or reorders rows,
// while the model still holds them.
void finishViewRowsBeforeChanges(QQmlEngine* engine, QAbstractItemModel* model);
