// Copies a range of one file into another and sums what landed there.
#include "internal.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace stamina::detail {

int CopyAndSum(int in, int64_t from, int64_t length, int out, int64_t to, Progress& progress,
               int64_t& done, uint32_t& crc) {
    // Until the copy reaches it, the region reads as zeros.
    if (::ftruncate(out, to + length) != 0) return -errno;
    const size_t step = progress.StepFor(kStreamBuffer);
    struct {
        std::mutex Mutex;
        std::condition_variable Changed;
        int64_t Copied = 0;
        int Error = 0;
        bool Stop = false;
    } shared;

    auto copy = [&] {
        DataMap map(in);
        bool kernel = true;
        std::unique_ptr<unsigned char[]> buffer;
        for (int64_t pos = 0; pos < length;) {
            int64_t n = std::min<int64_t>(static_cast<int64_t>(step), length - pos), dataEnd = from + length;
            int error = 0;
            if (int64_t hole = map.HoleAt(from + pos, from + length, dataEnd)) {
                n = std::min(n, hole);
            } else if (n = std::min(n, dataEnd - from - pos); kernel) {
                loff_t inOffset = from + pos, outOffset = to + pos;
                ssize_t copied = ::copy_file_range(in, &inOffset, out, &outOffset, static_cast<size_t>(n), 0);
                if (copied > 0) {
                    n = copied;
                } else if (copied == 0) {
                    error = kFileChanged;
                } else if (errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS) {
                    kernel = false;   // across file systems: copy through a buffer instead
                    continue;
                } else if (errno != EINTR) {
                    error = -errno;
                } else {
                    continue;
                }
            } else {
                if (!buffer) buffer = std::make_unique<unsigned char[]>(step);
                if (!ReadAt(in, buffer.get(), static_cast<size_t>(n), from + pos))
                    error = errno == 0 ? kFileChanged : -errno;
                else if (!WriteOrSkipZeros(out, buffer.get(), static_cast<size_t>(n), to + pos))
                    error = -errno;
            }
            std::lock_guard lock(shared.Mutex);
            if (shared.Stop) return;
            if (error != 0) {
                shared.Error = error;
            } else {
                pos += n;
                shared.Copied = pos;
            }
            shared.Changed.notify_all();
            if (error != 0) return;
        }
    };
    std::thread copier;
    try {
        copier = std::thread(copy);
    } catch (const std::system_error&) {
        return -EAGAIN;
    }

    auto buffer = std::make_unique<unsigned char[]>(step);
    int code = 0;
    for (int64_t summed = 0; summed < length && code == 0;) {
        int64_t ready;
        {
            std::unique_lock lock(shared.Mutex);
            shared.Changed.wait(lock, [&] { return shared.Copied > summed || shared.Error != 0; });
            if (shared.Copied <= summed) {
                code = shared.Error;
                break;
            }
            ready = shared.Copied;
        }
        while (summed < ready && code == 0) {
            size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(step), ready - summed));
            if (!ReadAt(out, buffer.get(), n, to + summed)) {
                code = errno == 0 ? kFileChanged : -errno;
                break;
            }
            crc = Crc32(crc, buffer.get(), n);
            summed += static_cast<int64_t>(n);
            done += static_cast<int64_t>(n);
            if (!progress.Report(done)) code = kOperationAborted;
        }
    }
    {
        std::lock_guard lock(shared.Mutex);
        shared.Stop = true;
    }
    copier.join();
    return code;
}

}  // namespace stamina::detail
