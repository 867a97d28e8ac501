// A reader thread that keeps a few blocks of a file ahead of its caller.
#pragma once

#include "internal.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace stamina::detail {

// Reads blocks of a range on a thread of its own, a few blocks ahead of the caller,
// so that reading the next block overlaps the caller's work on this one. Holes of a
// sparse file come as blocks of zeros without being read.
class ReadAhead {
public:
    struct Block {
        const unsigned char* Data = nullptr;
        size_t Size = 0;        // 0 at the end
        int Error = 0;          // negative: an errno value
    };

    ReadAhead(int fd, int64_t from, int64_t length, size_t blockSize)
        : fd_(fd), from_(from), length_(length), blockSize_(blockSize) {
        for (auto& buffer : buffers_) buffer = std::make_unique<unsigned char[]>(blockSize);
        reader_ = std::thread([this] { Run(); });
    }
    ~ReadAhead() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        reader_.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next block; the one handed out before is given back to the reader.
    Block Next() {
        std::unique_lock lock(mutex_);
        if (taken_ > 0) {
            released_ = taken_;
            changed_.notify_all();
        }
        changed_.wait(lock, [&] { return produced_ > taken_; });
        return slots_[taken_++ % kSlots];
    }

private:
    static constexpr size_t kSlots = 4;

    void Run() {
        DataMap map(fd_);
        for (int64_t pos = 0, index = 0;; ++index) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || produced_ - released_ < kSlots; });
                if (stop_) return;
            }
            Block block;
            if (pos < length_) {
                int64_t n = std::min<int64_t>(static_cast<int64_t>(blockSize_), length_ - pos), dataEnd = from_ + length_;
                if (int64_t hole = map.HoleAt(from_ + pos, from_ + length_, dataEnd)) {
                    // The block of zeros is no larger than the streaming buffer.
                    n = std::min({n, hole, static_cast<int64_t>(kStreamBuffer)});
                    block.Data = ZeroBlock();
                } else {
                    n = std::min(n, dataEnd - from_ - pos);
                    unsigned char* buffer = buffers_[static_cast<size_t>(index) % kSlots].get();
                    if (ReadAt(fd_, buffer, static_cast<size_t>(n), from_ + pos)) block.Data = buffer;
                    else block.Error = errno == 0 ? kFileChanged : -errno;
                }
                block.Size = static_cast<size_t>(n);
                pos += n;
            }
            std::lock_guard lock(mutex_);
            slots_[static_cast<size_t>(index) % kSlots] = block;
            ++produced_;
            changed_.notify_all();
            if (block.Size == 0 || block.Error != 0) return;
        }
    }

    int fd_;
    int64_t from_, length_;
    size_t blockSize_;
    std::unique_ptr<unsigned char[]> buffers_[kSlots];
    Block slots_[kSlots];
    size_t produced_ = 0, taken_ = 0, released_ = 0;
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread reader_;
};

}  // namespace stamina::detail
