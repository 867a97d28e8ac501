// Copies a range of one file into another and sums the bytes on the way.
#include "read_ahead.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace stamina::detail {

int CopyAndSum(int in, int64_t from, int64_t length, int out, int64_t to, Progress& progress,
               int64_t& done, uint32_t& crc) {
    // Blocks of zeros are not written, so the region must read as zeros beforehand.
    if (::ftruncate(out, to + length) != 0) return -errno;
    try {
        ReadAhead reader(in, from, length, progress.StepFor(kStreamBuffer));
        for (int64_t pos = 0;;) {
            ReadAhead::Block block = reader.Next();
            if (block.Error != 0) return block.Error;
            if (block.Size == 0) return 0;
            // The bytes summed are the very bytes written.
            crc = Crc32(crc, block.Data, block.Size);
            if (!WriteOrSkipZeros(out, block.Data, block.Size, to + pos)) return -errno;
            pos += static_cast<int64_t>(block.Size);
            done += static_cast<int64_t>(block.Size);
            if (!progress.Report(done)) return kOperationAborted;
        }
    } catch (const std::system_error&) {
        return -EAGAIN;   // no reader thread could be started
    }
}

}  // namespace stamina::detail
