// Stripes of several regions read side by side, one stripe ahead of their user.
#include "recovery_internal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace stamina::detail {
namespace {

// Reads [offset, offset + have) into buffer and zeros up to `length`; the holes of a
// sparse file are not read. 0, kPieceTruncated for a file that ends early, or a
// negative errno value.
int ReadPadded(int fd, DataMap& map, unsigned char* buffer, size_t length, size_t have, int64_t offset) {
    const int64_t end = offset + static_cast<int64_t>(have);
    for (int64_t pos = offset; pos < end;) {
        int64_t dataEnd = end;
        unsigned char* at = buffer + (pos - offset);
        if (const int64_t hole = map.HoleAt(pos, end, dataEnd)) {
            std::memset(at, 0, static_cast<size_t>(hole));
            pos += hole;
        } else {
            if (!ReadAt(fd, at, static_cast<size_t>(dataEnd - pos), pos)) return errno == 0 ? kPieceTruncated : -errno;
            pos = dataEnd;
        }
    }
    std::memset(buffer + have, 0, length - have);
    return 0;
}

}  // namespace

size_t StripeLength(int buffers, int64_t shard) {
    // Small enough that the stripes just read are still in the processor's cache when
    // they are coded: 256 KiB stripes cost a third less processor time than 1 MiB ones.
    constexpr size_t kBudget = 32 << 20, kLeast = 64 << 10, kMost = 256 << 10;
    size_t length = std::clamp<size_t>(kBudget / static_cast<size_t>(std::max(buffers, 1)), kLeast, kMost) & ~size_t{63};
    // A small set needs no more than its shard, rounded up to the same 64 bytes.
    const auto whole = static_cast<size_t>((std::max<int64_t>(shard, 1) + 63) & ~int64_t{63});
    return std::min(length, whole);
}

Buffers::Buffers(size_t count, size_t length)
    : bytes_(std::make_unique_for_overwrite<unsigned char[]>(std::max<size_t>(count * length, 1))), pointers_(count) {
    for (size_t i = 0; i < count; ++i) pointers_[i] = bytes_.get() + i * length;
}

StripeReader::StripeReader(std::vector<Region> regions, int64_t shard, size_t stripe)
    : regions_(std::move(regions)), shard_(shard), stripe_(stripe), crcs_(regions_.size()) {
    for (const Region& region : regions_) maps_.emplace_back(region.Fd);
    for (auto& slot : slots_) slot.Data = std::make_unique<Buffers>(regions_.size(), stripe_);
    try {
        worker_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No second thread: Next reads each stripe itself.
    }
}

StripeReader::~StripeReader() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

bool StripeReader::Fill(Slot& slot, int64_t at) {
    slot.At = at;
    slot.Length = at < shard_ ? std::min(stripe_, static_cast<size_t>(shard_ - at)) : 0;
    slot.Region = -1;
    slot.Error = 0;
    for (size_t r = 0; r < regions_.size() && slot.Length > 0; ++r) {
        const Region& region = regions_[r];
        const auto have = static_cast<size_t>(std::clamp<int64_t>(region.Length - at, 0, static_cast<int64_t>(slot.Length)));
        if (int code = ReadPadded(region.Fd, maps_[r], (*slot.Data)[r], slot.Length, have, region.Offset + at); code != 0) {
            slot.Region = static_cast<int>(r);
            slot.Error = code;
            return false;
        }
        crcs_[r] = Crc32(crcs_[r], (*slot.Data)[r], have);
    }
    return slot.Length > 0;
}

void StripeReader::Run() {
    for (size_t index = 0;; ++index) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || produced_ - released_ < kSlots; });
            if (stop_) return;
        }
        const bool more = Fill(slots_[index % kSlots], static_cast<int64_t>(index * stripe_));
        {
            std::lock_guard lock(mutex_);
            ++produced_;
        }
        changed_.notify_all();
        if (!more) return;
    }
}

StripeReader::Stripe StripeReader::Next() {
    Slot* slot = nullptr;
    if (worker_.joinable()) {
        std::unique_lock lock(mutex_);
        if (taken_ > 0) {
            released_ = taken_;
            changed_.notify_all();
        }
        changed_.wait(lock, [&] { return produced_ > taken_; });
        slot = &slots_[taken_++ % kSlots];
    } else {
        slot = &slots_[0];
        Fill(*slot, static_cast<int64_t>(taken_++ * stripe_));
    }
    return {slot->Data->Pointers(), slot->At, slot->Length, slot->Region, slot->Error};
}

}  // namespace stamina::detail
