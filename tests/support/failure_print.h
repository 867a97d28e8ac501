// How a test names the engine's results when an expectation fails.
#pragma once

#include "stamina.h"

#include <ostream>

namespace stamina {

inline void PrintTo(const Failure& failure, std::ostream* out) {
    *out << (failure.Failed() ? FailureText(failure) : std::string("no failure"));
    if (failure.Failed()) *out << " (" << failure.Code << ")";
}

template <typename T>
void PrintTo(const Result<T>& result, std::ostream* out) {
    if (!result.Failed()) *out << result.Value;
    else PrintTo(result.Why, out);
}

}  // namespace stamina
