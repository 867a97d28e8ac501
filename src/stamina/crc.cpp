/*
 * Computes the CRC-32 of a whole file or of a byte range and remembers recent results by file
 * identity. A request opens the file and looks its identity up in a small cache; on a miss the
 * range is cut into blocks that two threads sum in turn, and the separate sums are then combined
 * in file order. The result is stored only after a second stat shows the identity unchanged.
 * Progress sets how large the blocks are and turns a nonzero answer from the caller into a stop.
 */
#include "internal.h"

#include <fcntl.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>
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

// Guards cache, which calls on different threads share.
std::mutex cacheMutex;
std::deque<CacheEntry> cache;
constexpr size_t kCacheSize = 16;
constexpr int64_t kSettleSeconds = 3;

}  // namespace

// The change time is part of the identity because a program can set the modification time back,
// while the system itself moves the change time.
FileIdentity IdentityOf(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<int64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

// A hit does not move its entry, so entries leave the cache in the order they were stored.
bool CachedCrc(const FileIdentity& id, uint32_t& crc) {
    std::lock_guard lock(cacheMutex);
    auto it = std::find_if(cache.begin(), cache.end(),
                           [&](const CacheEntry& e) { return e.Id == id; });
    if (it == cache.end()) return false;
    crc = it->Crc;
    return true;
}

// The later of the two times counts, and one that lies in the future gives a negative difference,
// so it is not stored either.
void StoreCrc(const FileIdentity& id, uint32_t crc) {
    // A file changed in the last seconds can change again without its times moving on
    // where time stamps are coarse (FAT keeps two-second steps): keep no value for it.
    if (std::time(nullptr) - std::max(id.MtimeSec, id.CtimeSec) < kSettleSeconds) return;
    std::lock_guard lock(cacheMutex);
    std::erase_if(cache, [&](const CacheEntry& e) { return e.Id == id; });
    cache.push_front({id, crc});
    if (cache.size() > kCacheSize) cache.pop_back();
}

bool Progress::Report(int64_t done) {
    if (bytes_) return bytes_(done, total_) == 0;
    if (!callback_) return true;
    int percent = total_ > 0 ? static_cast<int>(done * 100 / total_) : 100;
    // With a total of 1000, done values from 500 to 509 all give 50, and only the first of them in
    // a row reaches the callback.
    if (percent == last_) return true;
    last_ = percent;
    return callback_(percent) == 0;
}

size_t Progress::StepFor(size_t buffer) const {
    if (!callback_) return buffer;
    // A total of 1000000 gives 10000 bytes; a total of 100000 gives 4096 instead of 1000, which
    // keeps reads of small files from becoming tiny.
    int64_t onePercent = std::max<int64_t>(total_ / 100, 4096);
    return static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buffer), onePercent));
}

// Here a covers the bytes before those of b. The order matters, and the length of b stands in for
// its data.
uint32_t CombineCrc(uint32_t a, uint32_t b, int64_t lengthOfB) {
    return static_cast<uint32_t>(crc32_combine_op(a, b, crc32_combine_gen64(lengthOfB)));
}

int RangeCrc(int fd, int64_t from, int64_t to, Progress& progress, int64_t& done, uint32_t& crc) {
    // Half steps: each report then covers at most two blocks, one from each thread.
    const int64_t block = std::max<int64_t>(static_cast<int64_t>(progress.StepFor(kStreamBuffer)) / 2, 4096);
    // Rounds up: 10000 bytes in blocks of 4096 make 3, the last holding 1808. An empty range makes
    // 0 and leaves crc as it came.
    const int64_t blocks = to > from ? (to - from + block - 1) / block : 0;
    std::vector<uint32_t> sums(static_cast<size_t>(blocks));
    std::atomic<int> failure{0};
    std::atomic<int64_t> helperNext{1};   // the helper's blocks before this one are summed
    auto fail = [&](int code) {
        int expected = 0;
        failure.compare_exchange_strong(expected, code);
    };
    // Sums the blocks first, first + stride, ... until either side has failed.
    auto work = [&](int64_t first, int64_t stride, auto&& afterBlock) {
        auto buffer = std::make_unique<unsigned char[]>(static_cast<size_t>(block));
        // HoleAt keeps the last extent it found in the map, so each thread needs its own.
        DataMap map(fd);
        for (int64_t i = first; i < blocks && failure.load(std::memory_order_relaxed) == 0; i += stride) {
            const int64_t start = from + i * block, end = std::min(to, start + block);
            uint32_t sum = 0;
            for (int64_t pos = start, n = 0; pos < end; pos += n) {
                int64_t dataEnd = end;
                if (int64_t hole = map.HoleAt(pos, end, dataEnd)) {
                    n = hole;
                    sum = Crc32(sum, ZeroBlock(), static_cast<size_t>(n));
                } else {
                    n = dataEnd - pos;
                    if (!ReadAt(fd, buffer.get(), static_cast<size_t>(n), pos))
                        return fail(errno == 0 ? kFileChanged : -errno);
                    sum = Crc32(sum, buffer.get(), static_cast<size_t>(n));
                }
            }
            // The threads write different elements of a vector that never grows here, so no lock
            // is needed.
            sums[static_cast<size_t>(i)] = sum;
            if (!afterBlock(i)) return fail(kOperationAborted);
        }
    };
    std::thread helper;
    try {
        if (blocks > 1)
            helper = std::thread(work, 1, 2, [&](int64_t i) {
                helperNext.store(i + 2, std::memory_order_release);
                return true;
            });
    } catch (const std::system_error&) {
        // No second thread: this one takes every block.
    }
    work(0, helper.joinable() ? 2 : 1, [&](int64_t i) {
        // At i = 4 a helperNext of 7 means that block 5 is summed too, so 6 blocks are reported
        // instead of 5.
        int64_t prefix = helperNext.load(std::memory_order_acquire) > i + 1 ? i + 2 : i + 1;
        return progress.Report(done + std::min(to - from, prefix * block));
    });
    // The helper uses this function's locals by reference, so it must end before sums is read or
    // the function returns.
    if (helper.joinable()) helper.join();
    if (int code = failure.load()) return code;
    done += to - from;
    if (!progress.Report(done)) return kOperationAborted;
    const uLong fullBlock = crc32_combine_gen64(block);
    for (int64_t i = 0; i < blocks; ++i) {
        const int64_t length = std::min(to, from + (i + 1) * block) - (from + i * block);
        const uint32_t sum = sums[static_cast<size_t>(i)];
        crc = length == block ? static_cast<uint32_t>(crc32_combine_op(crc, sum, fullBlock)) : CombineCrc(crc, sum, length);
    }
    return 0;
}

}  // namespace detail

namespace {

int64_t FileCrcSteps(const std::string& path, const CrcProgress& callback) {
    using namespace detail;
    struct stat st {};
    Fd fd = OpenForRead(path, st);
    if (!fd) return -1;
    FileIdentity id = IdentityOf(st);
    uint32_t crc = 0;
    if (CachedCrc(id, crc)) return crc;

    ::posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    Progress progress(callback, st.st_size);
    int64_t done = 0;
    int code = RangeCrc(fd.Get(), 0, st.st_size, progress, done, crc);
    if (code != 0) return code < 0 ? FailErrno(-code) : Fail(code);
    struct stat after {};
    // Checked before StoreCrc, so that a sum of mixed old and new bytes is neither cached nor
    // returned.
    if (::fstat(fd.Get(), &after) != 0 || !(IdentityOf(after) == id)) return Fail(kFileChanged);
    StoreCrc(id, crc);
    return crc;
}

}  // namespace

Result<int64_t> DxFileCRC32(const std::string& path) { return DxFileCRC32(path, CrcProgress{}); }

Result<int64_t> DxFileCRC32(const std::string& path, const CrcProgress& callback) {
    return detail::Valued([&] { return FileCrcSteps(path, callback); });
}

}  // namespace stamina
