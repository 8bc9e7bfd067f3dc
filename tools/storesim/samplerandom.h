#pragma once

#include <QtGlobal>

#include <iterator>

// SplitMix64: tiny, fast and the same on every platform and library (the
// standard distributions are not), which keeps the sample library stable.
class SampleRandom final
{
public:
    explicit SampleRandom(quint64 seed) : m_state(seed) {}

    static quint64 mix(quint64 z)
    {
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    quint64 next()
    {
        m_state += 0x9e3779b97f4a7c15ULL;
        return mix(m_state);
    }

    // In [0, bound); bound > 0. The small bias does not matter here.
    int below(int bound) { return int(next() % quint64(bound)); }
    qint64 between(qint64 low, qint64 high) { return low + qint64(next() % quint64(high - low + 1)); }
    bool chance(int percent) { return below(100) < percent; }

    template <typename List>
    const auto& pick(const List& list)
    {
        return list[below(int(std::size(list)))];
    }

private:
    quint64 m_state;
};
