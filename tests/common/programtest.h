#pragma once

#include "memorycredentialstore.h"
#include "programprofile.h"
#include "qmlwarnings.h"

#include <QQmlEngine>
#include <QQuickView>
#include <QTest>

#include <memory>

// The main of a test of the real application object with its real root
// scene: from an empty profile, with the login kept in memory, `theApp` set
// while the test object's functions run. QML warnings are collected from
// before the root scene loads (QmlWarnings::take() in the test's cleanup).
template<typename Test, typename App>
int runWithTheProgram(int argc, char** argv, App*& theApp)
{
    startWithEmptyProfile();
    QmlWarnings::install();
    int status = 0;
    {
        App app(argc, argv, std::make_unique<MemoryCredentialStore>());
        theApp = &app;
        QmlWarnings::watch(app.mainView()->engine());
        Test test;
        status = QTest::qExec(&test, argc, argv);
        theApp = nullptr;
    }
    return status;
}
