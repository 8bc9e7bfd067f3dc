#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

class QQmlEngine;

// Every address a scene's engine is asked to fetch over its network (images
// of rich text among them), published to the QML tests as "fetchLog": a
// store's text shown as plain text fetches nothing.
class FetchLog final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FetchLog)

public:
    // Gives the engine a network that records into a new log (a child of the
    // engine), before the engine makes any network of its own.
    static FetchLog* watch(QQmlEngine* engine);

    Q_INVOKABLE QStringList addresses() const;
    Q_INVOKABLE void clear();

    struct Record;

private:
    explicit FetchLog(QObject* parent);

    // Shared with the networks, which the engine may make on its loader thread.
    std::shared_ptr<Record> m_record;
};
