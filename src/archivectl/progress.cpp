#include "progress.h"

#include <algorithm>

namespace corvzip {
namespace {

// a / b rounded to the nearest whole number, ties to even (b > 0, a >= 0).
int DivideHalfEven(int a, int b) {
    const int quotient = a / b, remainder = a % b;
    if (remainder * 2 > b || (remainder * 2 == b && quotient % 2 == 1)) return quotient + 1;
    return quotient;
}

}  // namespace

void SimulatedProgress::Tick(bool paused, const std::function<void(int&)>& raise) {
    if (paused) return;
    if (raise) raise(counter_);
    counter_ += counter_ < 30 ? 2 : 1;
    if (counter_ > 98) counter_ -= 1;
    interval_ = std::min(kMaxInterval, interval_ + DivideHalfEven(interval_, counter_ <= 50 ? 25 : 8));
}

}  // namespace corvzip
