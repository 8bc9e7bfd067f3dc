#include "viewrows.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlIncubationController>

namespace {

void finishRowsInTheMaking(QQmlEngine* engine)
{
    QQmlIncubationController* controller = engine ? engine->incubationController() : nullptr;
    if (!controller)
        return;
    // A finished row may ask for the next one; the rounds are bounded all the same.
    for (int round = 0; round < 50 && controller->incubatingObjectCount() > 0; ++round)
        controller->incubateFor(20);
}

} // namespace

void finishViewRowsBeforeChanges(QQmlEngine* engine, QAbstractItemModel* model)
{
    const auto finish = [engine = QPointer<QQmlEngine>(engine)] { finishRowsInTheMaking(engine); };
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, engine, finish);
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, engine, finish);
    QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, engine, finish);
}
