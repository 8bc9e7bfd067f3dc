#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// The goals a benchmark judges: each is named with its verdict as it is
// measured, and the run ends with one line naming every goal met or missed.
// The benchmark's exit code is non-zero when any goal was missed (a goal
// that could not be measured counts as missed).
//
//     BenchGoals goals;
//     goals.judge(QStringLiteral("load under 1 s"), loadMs < 1000);
//     return goals.finish(out);
class BenchGoals
{
public:
    // Records the goal; returns the verdict's word ("met" or "MISSED") for
    // the figure's own line.
    QString judge(const QString& name, bool met)
    {
        (met ? m_met : m_missed).append(name);
        m_all.append(name + (met ? QStringLiteral(": met") : QStringLiteral(": MISSED")));
        return met ? QStringLiteral("met") : QStringLiteral("MISSED");
    }

    bool allMet() const { return m_missed.isEmpty(); }

    // Prints the closing line and gives the exit code.
    int finish(QTextStream& out) const
    {
        if (m_all.isEmpty())
            out << "Goals: none; figures only" << Qt::endl;
        else
            out << QStringLiteral("Goals (%1 of %2 met): %3")
                       .arg(m_met.size())
                       .arg(m_all.size())
                       .arg(m_all.join(QStringLiteral("; ")))
                << Qt::endl;
        return allMet() ? 0 : 1;
    }

private:
    QStringList m_all;
    QStringList m_met;
    QStringList m_missed;
};
