#pragma once
// A figure of the program against its goal, as scripts/bench.sh collects
// them: each benchmark program prints, when it ends, one line per figure
//
//   RATIO <name> <value> <goal> <unit> <yardstick ...>
//
// unit "x" for a ratio of medians (the program over the bare tool doing the
// same work, both run in turn in one run), "ms" or "MB" for a figure with a
// limit of its own; a figure meets its goal when value <= goal. The name has
// no blanks; the yardstick is free text to the end of the line.
//
//   benchratio::InTurn turn;
//   for (auto _ : state) {
//       turn.ours([&] { ... });
//       turn.bare([&] { ... });
//   }
//   turn.report(state, "compute_writeback", 2.0, "sqlite3 SELECT + UPDATE");
#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchratio {

struct Figure {
    double value = 0;
    double goal = 0;
    std::string unit;
    std::string yardstick;
};

// The figures of this program, printed when it ends (the last value of a
// name wins, so a benchmark run again reports once).
class Figures {
public:
    static Figures& instance()
    {
        static Figures f;
        return f;
    }
    void put(const std::string& name, const Figure& f) { m_figures[name] = f; }
    ~Figures()
    {
        for (const auto& [name, f] : m_figures)
            std::printf("RATIO %s %.3f %g %s %s\n", name.c_str(), f.value, f.goal, f.unit.c_str(), f.yardstick.c_str());
        std::fflush(stdout);
    }

private:
    std::map<std::string, Figure> m_figures;
};

// The machine's load over the last minute, which every figure names.
inline double loadAverage()
{
    double load[1] = {-1};
    return ::getloadavg(load, 1) == 1 ? load[0] : -1;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A ratio of medians, or a figure with a limit of its own.
inline void putRatio(const std::string& name, double ratio, double goal, const std::string& yardstick)
{
    Figures::instance().put(name, {ratio, goal, "x", yardstick});
}
inline void putLimit(const std::string& name, double value, double goal, const std::string& unit, const std::string& what)
{
    Figures::instance().put(name, {value, goal, unit, what});
}

// The times of one piece of work, in ms.
class Samples {
public:
    template <class F>
    void time(F&& f)
    {
        QElapsedTimer t;
        t.start();
        f();
        m_ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    void add(double ms) { m_ms.push_back(ms); }
    bool empty() const { return m_ms.empty(); }
    double first() const { return m_ms.empty() ? 0 : m_ms.front(); }
    double median() const { return benchratio::median(m_ms); }
    // The median of the times after the first (the first pays for what the
    // later ones find read already).
    double medianAfterFirst() const
    {
        return m_ms.size() < 2 ? median() : benchratio::median({m_ms.begin() + 1, m_ms.end()});
    }

private:
    std::vector<double> m_ms;
};

// The program's side and the yardstick timed in turn, each run's time kept;
// report() puts the ratio of the medians and shows both medians as counters.
class InTurn {
public:
    template <class F>
    void ours(F&& f)
    {
        m_ours.time(f);
    }
    template <class F>
    void bare(F&& f)
    {
        m_bare.time(f);
    }

    double ratio() const { return m_bare.median() > 0 ? m_ours.median() / m_bare.median() : 0; }

    void report(benchmark::State& state, const std::string& name, double goal, const std::string& yardstick) const
    {
        state.counters["ours_ms"] = m_ours.median();
        state.counters["bare_ms"] = m_bare.median();
        state.counters["ratio"] = ratio();
        if (!m_ours.empty() && !m_bare.empty() && !state.error_occurred())
            putRatio(name, ratio(), goal, yardstick);
    }

private:
    Samples m_ours, m_bare;
};

} // namespace benchratio
