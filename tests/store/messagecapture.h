#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// Part of the line a token request (a sign-in or a renewal) logs before it
// is sent: an action on it runs before the answer can arrive. The client's
// "Login request" line comes after the send, and under load the answer can be
// waiting in the event queue before it.
inline const QString TokenRequestSent = QStringLiteral("customers_id,jwt Method: POST");

// Collects every message the program logs while it lives (and passes each on
// to the handler installed before it).
class MessageCapture final
{
public:
    MessageCapture() : m_previous(qInstallMessageHandler(&MessageCapture::handle)) { s_current = this; }
    ~MessageCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    Q_DISABLE_COPY_MOVE(MessageCapture)

    QStringList messages;

    bool contains(const QString& text) const
    {
        for (const QString& message : messages) {
            if (message.contains(text))
                return true;
        }
        return false;
    }
    int count(const QString& text) const
    {
        int n = 0;
        for (const QString& message : messages)
            n += message.contains(text) ? 1 : 0;
        return n;
    }
    // Messages logged from now on only.
    void clear() { messages.clear(); }

    // Runs the action once, from the event loop, after the first message that
    // holds the text: before anything that arrives later from the network.
    void whenLogged(const QString& text, std::function<void()> action)
    {
        m_trigger = text;
        m_action = std::move(action);
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (!s_current)
            return;
        s_current->messages.append(message);
        if (s_current->m_action && message.contains(s_current->m_trigger)) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(s_current->m_action),
                                      Qt::QueuedConnection);
            s_current->m_action = nullptr;
        }
        if (s_current->m_previous)
            s_current->m_previous(type, context, message);
    }

    QtMessageHandler m_previous = nullptr;
    QString m_trigger;
    std::function<void()> m_action;
    static inline MessageCapture* s_current = nullptr;
};
