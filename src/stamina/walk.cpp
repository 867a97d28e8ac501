// Background walks of a folder tree for the file search and the backup sets.
#include "internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <memory>
#include <system_error>

namespace stamina {
namespace {

using namespace detail;

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

}  // namespace

DirWalk::~DirWalk() {
    Cancel();
    if (thread_.joinable()) thread_.join();
}

int DirWalk::ExitCode() {
    if (thread_.joinable()) thread_.join();
    return static_cast<int>(entries_.size());
}

std::string DirWalk::PathOf(size_t index) const {
    if (index >= entries_.size()) return {};
    return folders_[parent_[index]] + entries_[index].Name;
}

void DirWalk::Run(const std::string& root, const std::string& namePattern, const WalkOptions& options) {
    const int every = options.NotifyEvery > 0 ? options.NotifyEvery : 500;
    auto notify = [&](int code) {
        if (options.Notify) options.Notify(code);
    };
    struct stat rootStat {};
    std::string start = root.empty() ? "/" : root;
    if (start.back() != '/') start += '/';
    if (::stat(start.c_str(), &rootStat) == 0 && S_ISDIR(rootStat.st_mode)) {
        // The walk stays on the root's mount and never follows links; folders it
        // cannot open are skipped.
        const dev_t device = rootStat.st_dev;
        folders_.push_back(start);
        std::vector<uint32_t> pending = {0};
        bool full = false;
        while (!pending.empty() && !full && !cancel_.load(std::memory_order_relaxed)) {
            uint32_t folder = pending.back();
            pending.pop_back();
            const std::string path = folders_[folder];
            Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat st {};
            if (!fd || ::fstat(fd.Get(), &st) != 0 || st.st_dev != device) continue;
            std::unique_ptr<DIR, DirCloser> dir(::fdopendir(::dup(fd.Get())));
            if (!dir) continue;
            while (dirent* e = ::readdir(dir.get())) {
                const char* name = e->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                if (cancel_.load(std::memory_order_relaxed)) break;
                struct statx sx {};
                if (StatEntry(fd.Get(), name, false, sx) != 0) continue;
                const bool isFolder = S_ISDIR(sx.stx_mode);
                if (isFolder && options.Recurse &&
                    ::makedev(sx.stx_dev_major, sx.stx_dev_minor) == device) {
                    folders_.push_back(path + name + "/");
                    pending.push_back(static_cast<uint32_t>(folders_.size() - 1));
                }
                if (!namePattern.empty() && (isFolder || !WildcardMatch(namePattern, name))) continue;
                FileEntry entry;
                FillEntry(sx, name, entry);
                entries_.push_back(std::move(entry));
                parent_.push_back(folder);
                if (entries_.size() % static_cast<size_t>(every) == 0) notify(1);
                if (options.MaxEntries && entries_.size() >= options.MaxEntries) {
                    full = true;
                    break;
                }
            }
        }
    }
    finished_.store(true, std::memory_order_release);
    notify(-1);
}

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
