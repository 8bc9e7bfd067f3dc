#pragma once

#include <QObject>

// Carries the kinds of error list entries for the scenes
// (LibraryErrorType.DownloadError ...); never instantiated.
class LibraryErrorType final : public QObject
{
    Q_OBJECT

public:
    enum ErrorType {
        DownloadError = 0,
        UpdateFileError = 1,
        DeleteFileError = 2,
        RefreshLibraryError = 3,
        GeneralError = 4,
    };
    Q_ENUM(ErrorType)

    LibraryErrorType() = delete;
};
