#pragma once

#include <QObject>

// Holder of the library filter kinds, so that the scenes can write
// LibraryFilter.ALL and the like.
class LibraryFilterType : public QObject
{
    Q_OBJECT

public:
    enum EnFilterType {
        UPDATE_AVAILABLE = 0,
        ALL = 1,
        DOWNLOADED = 2,
        NOT_DOWNLOADED = 3,
        CUSTOM_COLLECTION = 4,
    };
    Q_ENUM(EnFilterType)

    explicit LibraryFilterType(QObject* parent = nullptr) : QObject(parent) {}

    // The creatable QML type "LibraryFilter" in "LibraryFilterType" 1.0.
    static void declareQML();
};
