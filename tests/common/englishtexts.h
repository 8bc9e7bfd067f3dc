#pragma once

#include "l10n.h"

#include <QCoreApplication>
#include <QTranslator>

// Installs the English texts, so that L10n gives them instead of their ids.
inline bool installEnglishTexts()
{
    const L10n texts; // makes sure the translations' resource is registered
    static QTranslator translator;
    return translator.load(QStringLiteral(":/localizations/en_US.qm"))
           && QCoreApplication::installTranslator(&translator);
}
