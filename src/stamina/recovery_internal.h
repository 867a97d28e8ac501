// Helpers the recovery piece sources share; not part of the interface.
#pragma once

#include "internal.h"
#include "recovery.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace stamina::detail {

// Bytes of each data piece a recovery piece covers: the first piece's data length.
inline int64_t ShardLength(int64_t pieceSize, int64_t originalSize) {
    return std::min(pieceSize - kPieceHeaderSize, originalSize);
}

void EncodeRecoveryHeader(const RecoveryInfo& info, unsigned char* raw);
bool DecodeRecoveryHeader(const unsigned char* raw, RecoveryInfo& info);
// The recovery header of an open file; 0 or the code to fail with.
int ReadRecoveryHeaderAt(int fd, const struct stat& st, RecoveryInfo& info);

// Whether a recovery header is one of the plan's set, with the same data CRC table.
bool OfPlanSet(const RecoveryInfo& info, const RepairPlan& plan);

// The CRC-32 of a data header's whole name field.
uint32_t NameFieldCrc(const SplitHeader& record);

// The generator matrix of the code: k identity rows, then one row per recovery piece
// up to `recoveryRows`; row k + j - 1 makes recovery piece j.
std::vector<unsigned char> CodeMatrix(int k, int recoveryRows);

// Tables that turn k input stripes into `rows` output stripes by the given rows of
// coefficients (rows x k).
class StripeCoder {
public:
    StripeCoder(int k, int rows, const unsigned char* coefficients);
    void Run(size_t length, unsigned char** in, unsigned char** out);

private:
    int k_, rows_;
    std::vector<unsigned char> tables_;
};

// The stripe length when `buffers` stripes are held at once: memory stays bounded
// whatever the piece size, yet reads stay large.
size_t StripeLength(int buffers, int64_t shard);

// `count` stripe buffers of `length` bytes each.
class Buffers {
public:
    Buffers(size_t count, size_t length);
    unsigned char* operator[](size_t i) const { return pointers_[i]; }
    unsigned char** Pointers() { return pointers_.data(); }

private:
    std::unique_ptr<unsigned char[]> bytes_;
    std::vector<unsigned char*> pointers_;
};

// Reads the same stripe of several regions on a thread of its own, one stripe ahead of
// the caller, and sums each region's bytes on the way, so that reading and summing
// overlap the caller's coding and writing. Holes of a sparse file are not read.
class StripeReader {
public:
    struct Region {
        int Fd;
        int64_t Offset;     // where the region starts in its file
        int64_t Length;     // its bytes; a stripe is padded with zeros past them
    };
    struct Stripe {
        unsigned char** Buffers;   // one per region, valid until the next call
        int64_t At;
        size_t Length;             // 0 at the end
        int Region;                // the region that could not be read, or -1
        int Error;                 // why: kPieceTruncated or a negative errno value
    };

    // Stripes of `stripe` bytes over the first `shard` bytes of every region.
    StripeReader(std::vector<Region> regions, int64_t shard, size_t stripe);
    ~StripeReader();
    StripeReader(const StripeReader&) = delete;
    StripeReader& operator=(const StripeReader&) = delete;

    // The next stripe; not to be called again after the end or a failure.
    Stripe Next();
    // The CRC-32 of each region's bytes, once Next has given the end.
    uint32_t Crc(size_t region) const { return crcs_[region]; }

private:
    static constexpr size_t kSlots = 2;
    struct Slot {
        std::unique_ptr<Buffers> Data;
        int64_t At = 0;
        size_t Length = 0;
        int Region = -1, Error = 0;
    };
    // Reads the stripe at `at` into the slot; false at the end or on failure.
    bool Fill(Slot& slot, int64_t at);
    void Run();

    std::vector<Region> regions_;
    std::vector<DataMap> maps_;
    int64_t shard_;
    size_t stripe_;
    std::vector<uint32_t> crcs_;
    Slot slots_[kSlots];
    size_t produced_ = 0, taken_ = 0, released_ = 0;
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread worker_;
};

}  // namespace stamina::detail
