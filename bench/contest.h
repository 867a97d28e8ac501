// Timing two sides against each other: ours and the system's tools, taking turns.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <utility>

namespace bench {

inline double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Contest {
    std::function<void()> Ours, Theirs;
    std::function<void()> BeforeOurs = [] {}, BeforeTheirs = [] {};
};

// The best of `runs` timings of each side, the two sides taking turns so that both
// meet the same state of the machine; the `Before` steps run untimed, and dirty pages
// of earlier runs are written out first so that neither side pays for the other.
inline std::pair<double, double> Race(const Contest& c, int runs) {
    double ours = 1e30, theirs = 1e30;
    for (int i = 0; i < runs; ++i) {
        c.BeforeOurs();
        ::sync();
        ours = std::min(ours, Seconds(c.Ours));
        c.BeforeTheirs();
        ::sync();
        theirs = std::min(theirs, Seconds(c.Theirs));
    }
    return {ours, theirs};
}

// One line: both times and their ratio against the target (0: no target).
inline void Report(const char* what, std::pair<double, double> times, const char* tool, double target) {
    auto [ours, theirs] = times;
    double ratio = ours / theirs;
    std::printf("%-28s ours %7.3f s   %-24s %7.3f s   ratio %5.2f%s\n", what, ours, tool, theirs, ratio,
                target > 0 ? (ratio <= target ? "  (target met)" : "  (target MISSED)") : "");
    std::fflush(stdout);
}

}  // namespace bench
