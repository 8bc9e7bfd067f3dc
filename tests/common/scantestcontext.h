#pragma once

#include "libraryfoldercontext.h"

// The application object as folder-scan and migration tests need it: a real
// Settings whose library folder lies in the given (temporary) folder, a real
// download manager and an application-data folder beside the library. Unlike the fuller test context it makes no network
// access manager, whose network-state watcher starts a D-Bus thread that
// ThreadSanitizer cannot follow. Registers itself for its lifetime.
class ScanTestContext final : public LibraryFolderContext
{
public:
    explicit ScanTestContext(const QString& folder) : LibraryFolderContext(folder)
    {
        ApplicationContext::setInstance(this);
    }
    ~ScanTestContext() override { ApplicationContext::setInstance(nullptr); }
    Q_DISABLE_COPY_MOVE(ScanTestContext)
};
