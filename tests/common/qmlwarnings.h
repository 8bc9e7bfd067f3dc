#pragma once

#include <QMessageLogContext>
#include <QObject>
#include <QQmlEngine>
#include <QQmlError>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Scene tests fail on any QML warning or error. install() puts a message
// handler in front of the current one that keeps every warning, critical or
// fatal message coming from QML, JavaScript or Qt Quick (and passes every
// message on as before); watch(engine) keeps every warning the engine
// reports, also while QtTest's own handler runs a test function. A Qt Quick
// Test main checks take() after the run; a QtTest scene test checks it in
// cleanup().
class QmlWarnings
{
public:
    static void install()
    {
        QMutexLocker lock(&state().mutex);
        if (state().installed)
            return;
        state().installed = true;
        state().previous = qInstallMessageHandler(&QmlWarnings::handle);
    }

    static void watch(QQmlEngine* engine)
    {
        QObject::connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError>& warnings) {
            QMutexLocker lock(&state().mutex);
            for (const QQmlError& warning : warnings)
                state().messages << warning.toString();
        });
    }

    // The messages kept since the last call.
    static QStringList take()
    {
        QMutexLocker lock(&state().mutex);
        QStringList messages;
        messages.swap(state().messages);
        return messages;
    }

    static bool isQmlMessage(const QMessageLogContext& context, const QString& message)
    {
        const QString file = QString::fromUtf8(context.file ? context.file : "");
        const QString category = QString::fromUtf8(context.category ? context.category : "");
        return file.endsWith(QLatin1String(".qml")) || file.endsWith(QLatin1String(".js"))
               || category == QLatin1String("qml") || category == QLatin1String("js")
               || category.startsWith(QLatin1String("qt.qml")) || category.startsWith(QLatin1String("qt.quick"))
               || message.contains(QLatin1String(".qml:")) || message.contains(QLatin1String(".js:"))
               || message.contains(QLatin1String("qrc:/")) || message.startsWith(QLatin1String("QQml"))
               || message.startsWith(QLatin1String("QQuick")) || message.startsWith(QLatin1String("<Unknown File>"));
    }

private:
    struct State
    {
        QMutex mutex;
        bool installed = false;
        QtMessageHandler previous = nullptr;
        QStringList messages;
    };

    static State& state()
    {
        static State s;
        return s;
    }

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        QtMessageHandler previous = nullptr;
        {
            QMutexLocker lock(&state().mutex);
            previous = state().previous;
            if (type != QtDebugMsg && type != QtInfoMsg && isQmlMessage(context, message))
                state().messages << (context.file ? QStringLiteral("%1:%2: %3")
                                                        .arg(QString::fromUtf8(context.file))
                                                        .arg(context.line)
                                                        .arg(message)
                                                  : message);
        }
        if (previous)
            previous(type, context, message);
    }
};
