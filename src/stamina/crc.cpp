#include "internal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <mutex>

namespace stamina {
namespace detail {
namespace {

struct CacheEntry {
    FileIdentity Id;
    uint32_t Crc;
};

std::mutex cacheMutex;
std::deque<CacheEntry> cache;
constexpr size_t kCacheSize = 16;

}  // namespace

FileIdentity IdentityOf(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<int64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

bool CachedCrc(const FileIdentity& id, uint32_t& crc) {
    std::lock_guard lock(cacheMutex);
    auto it = std::find_if(cache.begin(), cache.end(),
                           [&](const CacheEntry& e) { return e.Id == id; });
    if (it == cache.end()) return false;
    crc = it->Crc;
    return true;
}

void StoreCrc(const FileIdentity& id, uint32_t crc) {
    std::lock_guard lock(cacheMutex);
    std::erase_if(cache, [&](const CacheEntry& e) { return e.Id == id; });
    cache.push_front({id, crc});
    if (cache.size() > kCacheSize) cache.pop_back();
}

bool Progress::Report(int64_t done) {
    if (!callback_) return true;
    int percent = total_ > 0 ? static_cast<int>(done * 100 / total_) : 100;
    if (percent == last_) return true;
    last_ = percent;
    return callback_(percent) == 0;
}

size_t Progress::StepFor(size_t buffer) const {
    if (!callback_) return buffer;
    int64_t onePercent = std::max<int64_t>(total_ / 100, 4096);
    return static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buffer), onePercent));
}

}  // namespace detail

int64_t DxFileCRC32(const std::string& path) {
    using namespace detail;
    ClearError();
    struct stat st {};
    Fd fd = OpenForRead(path, st);
    if (!fd) return -1;
    FileIdentity id = IdentityOf(st);
    uint32_t crc = 0;
    if (CachedCrc(id, crc)) return crc;

    ::posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    auto buffer = std::make_unique<unsigned char[]>(kStreamBuffer);
    Progress none(nullptr, st.st_size);
    int64_t done = 0;
    int code = StreamFile(fd.Get(), 0, st.st_size, buffer.get(), kStreamBuffer, none, done,
                          [&](const unsigned char* p, size_t n, int64_t) {
                              crc = Crc32(crc, p, n);
                              return 0;
                          });
    if (code != 0) return code < 0 ? FailErrno(-code) : Fail(code);
    struct stat after {};
    if (::fstat(fd.Get(), &after) != 0 || !(IdentityOf(after) == id)) return Fail(kFileChanged);
    StoreCrc(id, crc);
    return crc;
}

}  // namespace stamina
