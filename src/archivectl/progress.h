// The simulated progress of a run: the position climbs by 2 every half second at
// first and ever more slowly after, never past 98; only the end of the run gives 100.
#pragma once

#include <functional>

namespace corvzip {

class SimulatedProgress {
public:
    static constexpr int kStartInterval = 500, kMaxInterval = 65000;

    // One timer tick: raises the position (a handler may move it), then advances it
    // and grows the interval. Nothing happens while paused.
    void Tick(bool paused, const std::function<void(int& position)>& raise);
    void Reset() {
        counter_ = 0;
        interval_ = kStartInterval;
    }
    int Counter() const { return counter_; }
    int Interval() const { return interval_; }

private:
    int counter_ = 0;
    int interval_ = kStartInterval;
};

}  // namespace corvzip
