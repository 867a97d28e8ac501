// Work the control does away from the host's thread: its folders, its walks, its
// child's whole run and the commit of the new archive.
#pragma once

#include <functional>

namespace corvzip {

// Runs `work` on a worker thread while the host's thread serves its events, and
// rethrows what it threw. Called off the host's thread (or with no thread to spare),
// it runs `work` right there. When the host quits meanwhile, the running child is
// cancelled and the wait goes on until `work` has unwound.
void WaitAside(const std::function<void()>& work);

}  // namespace corvzip
