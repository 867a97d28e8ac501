// Background walks of a folder tree for the file search and the backup sets.
#include "internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace stamina {
namespace {

using namespace detail;

// Walks a folder tree in the background and collects the entries that pass the filters. DxDirTree
// and DxSearchVolume create a DirWalk and start Run on its thread; Run shares the folders out
// among several workers, each with its own result list, and merges the lists at the end. ExitCode
// waits for that, whereas PathOf reads the merged lists without a lock or a wait, so it belongs
// after the end of the walk.
struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// The processors this process may run on: one walker each.
unsigned Processors() {
    cpu_set_t set;
    // The affinity mask respects a process confined to a few processors. The fallback may return
    // 0, which Run raises to one worker.
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

}  // namespace

// Cancelling first keeps the join short. The threads use this object through a plain pointer, so
// it must outlive them, and it must not be destroyed from within Notify or Keep, where a walker
// would wait for itself.
DirWalk::~DirWalk() {
    Cancel();
    if (thread_.joinable()) thread_.join();
}

// Waits for the walk and returns the number of entries. A second call finds nothing to join and
// answers at once.
int DirWalk::ExitCode() {
    if (thread_.joinable()) thread_.join();
    return static_cast<int>(entries_.size());
}

// Entries store their folder as an index, so each folder path is kept once. Folder paths end in a
// slash: "/srv/a/" and "b.txt" give "/srv/a/b.txt".
std::string DirWalk::PathOf(size_t index) const {
    if (index >= entries_.size()) return {};
    return folders_[parent_[index]] + entries_[index].Name;
}

void DirWalk::Run(const std::string& root, const std::string& namePattern, const WalkOptions& options) {
    const size_t every = static_cast<size_t>(options.NotifyEvery > 0 ? options.NotifyEvery : 500);
    // 1 reports progress and -1 the end. Progress comes from whichever worker reaches the mark, so
    // Notify has to bear calls from several threads at once.
    auto notify = [&](int code) {
        if (options.Notify) options.Notify(code);
    };
    struct stat rootStat {};
    std::string start = root.empty() ? "/" : root;
    if (start.back() != '/') start += '/';
    if (::stat(start.c_str(), &rootStat) == 0 && S_ISDIR(rootStat.st_mode)) {
        // The walk stays on the root's mount and never follows links; folders it
        // cannot open are skipped. Several workers take folders from one queue: the
        // stat calls of a large tree are what the walk waits on.
        const dev_t device = rootStat.st_dev;
        // Guards folders_, pending and busy while the workers run; the counters and the stop flag
        // are atomic instead.
        std::mutex lock;
        std::condition_variable changed;
        folders_.push_back(start);
        std::vector<uint32_t> pending = {0};
        // Counts workers that are listing a folder and may still add subfolders. An empty queue
        // ends the walk only when this is 0.
        int busy = 0;
        std::atomic<size_t> seen{0}, kept{0};
        std::atomic<bool> full{false};
        struct Found {
            FileEntry Entry;
            uint32_t Folder;
        };
        auto stopped = [&] { return cancel_.load(std::memory_order_relaxed) || full.load(std::memory_order_relaxed); };
        // A filter that needs no size lets the folder listing's own type stand for a
        // look-up, so most entries of a large tree cost no call of their own.
        const bool filtered = options.Keep || !namePattern.empty();
        const bool needSize = options.Keep && options.KeepReadsSize;
        auto work = [&](std::vector<Found>& found) {
            std::vector<std::string> subfolders;
            for (;;) {
                uint32_t folder = 0;
                std::string path;
                {
                    std::unique_lock<std::mutex> hold(lock);
                    changed.wait(hold, [&] { return !pending.empty() || busy == 0 || stopped(); });
                    if (pending.empty() || stopped()) {
                        // Wakes the other waiting workers so that they see the end too.
                        changed.notify_all();
                        return;
                    }
                    folder = pending.back();
                    pending.pop_back();
                    // Copied under the lock, because another worker's push_back can move the
                    // strings of folders_.
                    path = folders_[folder];
                    ++busy;
                }
                subfolders.clear();
                Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                struct stat st {};
                std::unique_ptr<DIR, DirCloser> dir;
                // closedir closes the descriptor it was given, so the listing gets a duplicate and
                // fd stays usable for StatEntry. A folder on another device leaves dir empty and
                // is passed over, but busy is still counted down below.
                if (fd && ::fstat(fd.Get(), &st) == 0 && st.st_dev == device) dir.reset(::fdopendir(::dup(fd.Get())));
                while (dir && !stopped()) {
                    const dirent* e = ::readdir(dir.get());
                    if (!e) break;
                    const char* name = e->d_name;
                    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                    // fetch_add returns the old value, so exactly one worker sees each multiple.
                    if ((seen.fetch_add(1, std::memory_order_relaxed) + 1) % every == 0) notify(1);
                    struct statx sx {};
                    bool isFolder = e->d_type == DT_DIR, looked = false;
                    // Without a filter every entry is kept and needs its details anyway. With one,
                    // a look-up is made here only for an unknown type or a size the filter reads.
                    if (!filtered || e->d_type == DT_UNKNOWN || (needSize && !isFolder)) {
                        if (StatEntry(fd.Get(), name, false, sx) != 0) continue;
                        looked = true;
                        isFolder = S_ISDIR(sx.stx_mode);
                    }
                    // A folder not looked up is checked for its mount when it is opened.
                    if (isFolder && options.Recurse &&
                        (!looked || ::makedev(sx.stx_dev_major, sx.stx_dev_minor) == device))
                        subfolders.push_back(path + name + "/");
                    // Stands after the queueing of subfolders, so a folder whose name does not
                    // match is still searched. With a pattern, folders themselves are not listed.
                    if (!namePattern.empty() && (isFolder || !WildcardMatch(namePattern, name))) continue;
                    // Called by several workers at once. The size is -1 if the entry has not been
                    // looked up.
                    if (options.Keep &&
                        !options.Keep(WalkItem{name, isFolder, looked ? static_cast<int64_t>(sx.stx_size) : -1}))
                        continue;
                    if (!looked && StatEntry(fd.Get(), name, false, sx) != 0) continue;
                    Found& f = found.emplace_back();
                    FillEntry(sx, name, f.Entry);
                    f.Folder = folder;
                    const size_t n = kept.fetch_add(1, std::memory_order_relaxed) + 1;
                    // Other workers may each finish an entry after this, so the total can pass the
                    // limit; the merge cuts it back.
                    if (options.MaxEntries && n >= options.MaxEntries) full.store(true, std::memory_order_relaxed);
                }
                // Subfolders are queued and busy lowered under one lock. Otherwise a waiting
                // worker could see an empty queue with nobody busy and leave too early.
                std::lock_guard<std::mutex> hold(lock);
                for (std::string& sub : subfolders) {
                    folders_.push_back(std::move(sub));
                    pending.push_back(static_cast<uint32_t>(folders_.size() - 1));
                }
                --busy;
                changed.notify_all();
            }
        };
        // This thread is one of the workers: with 16 processors there are 8, of which 7 are
        // helpers.
        const unsigned workers = std::clamp(Processors(), 1u, 8u);
        // Sized before any helper starts, since the helpers hold references to the elements.
        std::vector<std::vector<Found>> found(workers);
        std::vector<std::thread> helpers;
        for (unsigned w = 1; w < workers; ++w) helpers.emplace_back(work, std::ref(found[w]));
        work(found[0]);
        for (std::thread& t : helpers) t.join();
        // Results are joined worker by worker, so the order of entries can differ between runs.
        for (std::vector<Found>& part : found)
            for (Found& f : part) {
                if (options.MaxEntries && entries_.size() >= options.MaxEntries) break;
                entries_.push_back(std::move(f.Entry));
                parent_.push_back(f.Folder);
            }
    }
    // Set after the lists are complete and before the last call to Notify, which also comes when
    // the root is not a folder.
    finished_.store(true, std::memory_order_release);
    notify(-1);
}

// The empty pattern means that options.Keep alone filters, so folders are listed as well.
// Returning the pointer does not move the DirWalk, so self stays valid.
std::unique_ptr<DirWalk> DxDirTree(const std::string& root, WalkOptions options) {
    std::unique_ptr<DirWalk> walk(new DirWalk);
    DirWalk* self = walk.get();
    try {
        self->thread_ = std::thread([self, root, options = std::move(options)] { self->Run(root, {}, options); });
    } catch (const std::system_error&) {
        return nullptr;   // no thread could be started
    }
    return walk;
}

std::unique_ptr<DirWalk> DxSearchVolume(const std::string& pattern, WalkOptions options) {
    std::unique_ptr<DirWalk> walk(new DirWalk);
    DirWalk* self = walk.get();
    auto parts = SplitFolder(pattern);
    std::string folder = parts.first;
    std::string name = parts.second.empty() ? std::string(1, '*') : parts.second;
    try {
        self->thread_ = std::thread([self, folder, name, options = std::move(options)] {
            self->Run(folder, name, options);
        });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return walk;
}

std::string DxPathFromTree(const DirWalk& tree, size_t index) { return tree.PathOf(index); }

}  // namespace stamina
