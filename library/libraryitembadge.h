#pragma once

#include <QObject>

// Carries the product badge's values for the scenes (LibraryItemBadge.New ...);
// never instantiated.
class LibraryItemBadge final : public QObject
{
    Q_OBJECT

public:
    enum Badge {
        None = 0,
        New = 1,
        Update = 2,
    };
    Q_ENUM(Badge)

    LibraryItemBadge() = delete;
};
