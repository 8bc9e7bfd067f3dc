#pragma once

#include <QObject>

#include <functional>

class QQmlContext;

// Objects a scene test's own C++ files publish to its QML tests beside the
// stand-ins: a file registers a maker at static initialisation, and every
// test file's engine gets a fresh object under that context name.
//
//     static const bool registered = SceneTestFixtures::add("readerFixture",
//         [](QObject* parent) -> QObject* { return new ReaderFixture(parent); });
namespace SceneTestFixtures
{

using Maker = std::function<QObject*(QObject* parent)>;

bool add(const char* name, Maker maker);
// Makes each registered object (child of parent) and publishes it.
void publish(QQmlContext* context, QObject* parent);

} // namespace SceneTestFixtures
