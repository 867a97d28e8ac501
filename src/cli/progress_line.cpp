/*
 * Draws a progress line on standard error and lets a signal stop the work behind it. The handler
 * only sets a flag; the work sees it through the result of each update and winds down by itself.
 * Updates redraw the line at a limited rate, and finishing leaves a full line standing, while a
 * line dropped midway is erased.
 */
#include "progress_line.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace cli {
namespace {

// Shared by the signal handler and the running work; nothing here sets it back to false.
std::atomic<bool> stopRequested{false};

void OnStopSignal(int) {
    // The first signal asks for a stop, a second one ends the process at once. _exit may be called
    // in a handler, but it runs no destructors, so nothing is cleaned up.
    if (stopRequested.exchange(true)) _exit(130);
}

constexpr int kBarWidth = 20;

// 125 seconds give "2:05" and 3725 give "1:02:05".
std::string Clock(int64_t seconds) {
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    return text;
}

}  // namespace

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read or write waiting on a slow device returns, so the work
    // sees the request at once.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Relaxed order is enough, since the flag announces no other data.
bool StopRequested() { return stopRequested.load(std::memory_order_relaxed); }

std::string SizeText(int64_t bytes) {
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    // Stops at TB, the last unit, so larger sizes just get a larger number.
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    // Fewer decimals as the number grows: 1536 bytes give "1.50 KB", 20480 give "20.0 KB".
    std::snprintf(text, sizeof text, value < 10 ? "%.2f %s" : value < 100 ? "%.1f %s" : "%.0f %s", value, units[unit]);
    return text;
}

// lastDraw_ is set from start_, so start_ must be declared before it in the class. With standard
// error sent to a file nothing is drawn.
ProgressLine::ProgressLine(std::string label, int64_t total, bool quiet)
    : label_(std::move(label)), total_(total), shown_(!quiet && isatty(STDERR_FILENO)),
      start_(std::chrono::steady_clock::now()), lastDraw_(start_) {}

ProgressLine::~ProgressLine() {
    // drawn_ is still set only when Finish did not end the line; erasing it lets the next message
    // start on a clean row.
    if (drawn_) std::fputs("\r\033[K", stderr);
}

bool ProgressLine::Update(int64_t done) {
    // Asked before shown_, so a quiet run can be stopped too.
    if (StopRequested()) return false;
    if (!shown_) return true;
    const auto now = std::chrono::steady_clock::now();
    // The first update draws at once, later ones at most every 100 ms.
    if (drawn_ && now - lastDraw_ < std::chrono::milliseconds(100)) return true;
    lastDraw_ = now;
    Draw(done);
    return true;
}

void ProgressLine::Finish() {
    if (!shown_) return;
    Draw(total_);
    std::fputc('\n', stderr);
    // Keeps the destructor from erasing the row below the finished line.
    drawn_ = false;
}

void ProgressLine::Draw(int64_t done) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // An empty job has nothing to divide by and shows a full bar.
    const double share = total_ > 0 ? static_cast<double>(done) / static_cast<double>(total_) : 1.0;
    std::string bar(kBarWidth, '.');
    // A share of 0.5 fills 10 of the 20 places; the second bound keeps a share above 1 inside the
    // bar.
    for (int i = 0; i < static_cast<int>(share * kBarWidth) && i < kBarWidth; ++i) bar[i] = '#';
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    std::string line = "\r\033[K" + label_ + " [" + bar + "]  " + SizeText(done) + " of " + SizeText(total_);
    // Also guards the division below: with 300 MB left at 100 MB/s the line ends in "0:03 left".
    if (rate > 0) {
        char speed[32];
        std::snprintf(speed, sizeof speed, "  %.0f MB/s", rate / 1e6);
        line += speed;
        if (done < total_) line += "  " + Clock(static_cast<int64_t>(static_cast<double>(total_ - done) / rate)) + " left";
    }
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    drawn_ = true;
}

}  // namespace cli
