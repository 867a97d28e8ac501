// Times the start of the program as its user sees it: from starting `vantrel` to its
// main window mapped and painted on the X display. Run it under Xvfb:
//
//   xvfb-run -a build/release/bench/startup_bench [program] [runs]
//
// Each run starts the program with fresh settings in an empty start folder, watches
// the display for the main window and then ends the program. The first run only
// warms the caches and is not counted.
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Measures the time from launching a program to its first painted window, watching from a separate
// X connection. main subscribes to the root window's child events before the first start, and that
// one connection serves all runs. For each run, OneRun starts the program in a home folder of its
// own, picks its window out of the map events by title, then checks its pixels until it counts as
// painted. Runs follow one another, and a failed one ends the benchmark with status 1.
const std::string kTitle = "Vantrel v2.0";
constexpr int kTimeoutMs = 10000;

// xcb replies are allocated with malloc and belong to the caller, so they need free rather than
// delete.
struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

std::string Title(xcb_connection_t* x, xcb_window_t window) {
    // The length counts 32-bit units, so up to 256 bytes of the name are read. A window that has
    // already gone gives no reply and thus an empty title, which cannot match kTitle.
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 64), nullptr));
    if (!reply) return {};
    // The property value has no terminator, so its length must be passed along.
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<size_t>(xcb_get_property_value_length(reply.get())));
}

// Painted: the window shows at least three colours. An unpainted one shows nothing
// or the screen's two-colour background through it.
bool Painted(xcb_connection_t* x, xcb_window_t window) {
    // The size is asked for anew on each check because the window may change size between two of
    // them, and an image request reaching outside it fails.
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr));
    if (!geometry || geometry->width == 0 || geometry->height == 0) return false;
    Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        x, xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width, geometry->height, ~0u), nullptr));
    // The server refuses an image of a window that isn't viewable; this counts as not painted yet,
    // and OneRun tries again.
    if (!image) return false;
    const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.get()));
    const int count = xcb_get_image_data_length(image.get()) / 4;
    std::vector<uint32_t> seen;
    // Stops at the third colour, so a painted window is usually settled early while a blank one is
    // scanned in full. The mask drops the top byte: 0xFF102030 and 0x00102030 count as one colour.
    for (int i = 0; i < count && seen.size() < 3; ++i)
        if (std::find(seen.begin(), seen.end(), pixels[i] & 0xFFFFFF) == seen.end()) seen.push_back(pixels[i] & 0xFFFFFF);
    return seen.size() >= 3;
}

pid_t Start(const std::string& program, const fs::path& home) {
    for (const char* folder : {"config", "data", "runtime", "start"}) fs::create_directories(home / folder);
    // The XDG rules require the runtime folder to be accessible to its owner alone.
    fs::permissions(home / "runtime", fs::perms::owner_all);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // _exit skips the stdio flush, which could print the parent's buffered lines a second
        // time. OneRun doesn't look at the exit status, so a failed chdir or exec shows up as a
        // timeout.
        if (chdir((home / "start").c_str()) != 0) _exit(126);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Milliseconds from the start to the main window painted; negative on failure.
double OneRun(xcb_connection_t* x, const std::string& program, const fs::path& home) {
    // Taken before Start, so creating the folders and forking are part of the measured time.
    const Clock::time_point started = Clock::now();
    const pid_t pid = Start(program, home);
    if (pid < 0) return -1;
    auto elapsed = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - started).count(); };
    xcb_window_t main = XCB_NONE;
    double shown = -1;
    pollfd watch{xcb_get_file_descriptor(x), POLLIN, 0};
    while (shown < 0 && elapsed() < kTimeoutMs) {
        // Drains everything queued, because waiting for a reply can pull events off the socket
        // into xcb's own queue, where poll on the descriptor wouldn't see them.
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            // The mask removes the top bit, which marks events sent by another client.
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                // The first window with the exact title is kept; later ones don't replace it.
                if (main == XCB_NONE && Title(x, map->window) == kTitle) main = map->window;
            }
            std::free(event);
        }
        if (main != XCB_NONE) {
            if (Painted(x, main)) shown = elapsed();
            else usleep(500);
        } else {
            // The 5 ms limit gets the loop back to the timeout check even when the display is
            // silent.
            poll(&watch, 1, 5);
        }
    }
    kill(pid, SIGTERM);
    int status = 0;
    // Reaping the program here keeps runs from overlapping and lets main delete its home folder
    // afterwards.
    waitpid(pid, &status, 0);
    return shown;
}

}  // namespace

int main(int argc, char* argv[]) {
    const fs::path self = fs::canonical("/proc/self/exe");
    // Two levels up from the benchmark: build/release/bench/startup_bench leads to
    // build/release/bin/vantrel.
    const std::string program = argc > 1 ? argv[1] : (self.parent_path().parent_path() / "bin/vantrel").string();
    // atoi gives 0 for text that isn't a number; at least one counted run keeps times from being
    // empty below.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    if (!fs::exists(program)) {
        std::fprintf(stderr, "startup_bench: no program %s\n", program.c_str());
        return 2;
    }
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even on failure, so the error has to be asked for.
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "startup_bench: no X display (run it under xvfb-run -a)\n");
        return 2;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    // xcb buffers requests; flushing sends the subscription before any program is started.
    xcb_flush(x);

    const fs::path scratch = fs::temp_directory_path() / ("vantrel-startup-" + std::to_string(getpid()));
    std::vector<double> times;
    std::printf("program: %s\n", program.c_str());
    for (int run = 0; run <= runs; ++run) {
        const fs::path home = scratch / std::to_string(run);
        const double ms = OneRun(x, program, home);
        fs::remove_all(home);
        if (ms < 0) {
            std::fprintf(stderr, "startup_bench: run %d: no main window within %d ms\n", run, kTimeoutMs);
            fs::remove_all(scratch);
            return 1;
        }
        std::printf("run %2d: %7.1f ms%s\n", run, ms, run == 0 ? "  (warm-up, not counted)" : "");
        if (run > 0) times.push_back(ms);
    }
    fs::remove_all(scratch);
    xcb_disconnect(x);
    std::sort(times.begin(), times.end());
    // With an even count this is the upper of the two middle values: for 10 runs, index 5, the
    // sixth fastest.
    const double median = times[times.size() / 2];
    std::printf("start to painted main window: best %.1f ms, median %.1f ms, worst %.1f ms over %zu runs\n",
                times.front(), median, times.back(), times.size());
    // The times are sorted, so the last one under 500 means that every counted run was.
    std::printf("target 500 ms: %s\n", times.back() < 500 ? "met by every run" : median < 500 ? "met by the median" : "MISSED");
    return 0;
}
