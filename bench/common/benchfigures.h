#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include "processstatus.h"

#include <algorithm>
#include <vector>

// The middle value of the runs (0 for none): one slow or quick run does not
// move it.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The whole number after the command-line option `name` ("--products 500"),
// or the fallback when the option is not given.
inline int argument(const QStringList& arguments, const QString& name, int fallback)
{
    const int at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1).toInt() : fallback;
}
