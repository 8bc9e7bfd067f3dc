/*
 * Keeps the named makers that add() registers and, in publish(), calls each one in registration
 * order to set a fresh object as a context property.
 */
#include "scenetestfixtures.h"

#include <QQmlContext>
#include <QString>
#include <QVector>

#include <utility>

namespace SceneTestFixtures
{

namespace
{
QVector<std::pair<QString, Maker>>& makers()
{
    // The list is a function-local static so that add() calls made from other files' static
    // initialisers find it built, whatever order those files initialise in.
    static QVector<std::pair<QString, Maker>> list;
    return list;
}
} // namespace

bool add(const char* name, Maker maker)
{
    makers().append({QString::fromLatin1(name), std::move(maker)});
    return true;
}

void publish(QQmlContext* context, QObject* parent)
{
    for (const auto& entry : makers())
        context->setContextProperty(entry.first, entry.second(parent));
}

} // namespace SceneTestFixtures
