#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

// The program's names, from which the settings store and the standard
// folders derive, as main sets them.
inline void setProgramNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.2.4.0"));
}

// For tests that start the application object: the program's names and
// nothing of an earlier run (no settings, no library cache).
inline void startWithEmptyProfile()
{
    setProgramNames();
    QSettings().clear();
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
}
