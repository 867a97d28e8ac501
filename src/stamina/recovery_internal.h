// Helpers the recovery piece sources share; not part of the interface.
#pragma once

#include "internal.h"
#include "recovery.h"

#include <cstddef>
#include <cstdint>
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

// The stripe length for k inputs and `rows` outputs: memory stays bounded whatever
// the piece size, yet reads stay large.
size_t StripeLength(int k, int rows, int64_t shard);

// Reads [offset, offset + have) into buffer and zeros up to `length`; the holes of a
// sparse file are not read. 0, kPieceTruncated for a file that ends early, or a
// negative errno value.
int ReadPadded(int fd, DataMap& map, unsigned char* buffer, size_t length, size_t have, int64_t offset);

}  // namespace stamina::detail
