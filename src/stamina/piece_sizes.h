// Piece sizes as people type them: byte counts, sizes with a unit, and named presets
// for the media pieces are cut for.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace stamina {

struct PieceSizePreset {
    std::string_view Name;   // "floppy", "cd", "dvd-dl"
    int64_t Bytes;
    // The entry of the Split tab's media menu; empty for the diskettes, which have
    // a menu of their own.
    std::string_view MenuText = {};
};

// The most pieces a split makes, and what the Split tab and the command line say of more.
inline constexpr int kMostSplitPieces = 99;
inline constexpr std::string_view kTooManySplitPiecesText = "Error: splits over 99";

// The presets in order of size; the diskette ones are the Split tab's diskette menu.
std::span<const PieceSizePreset> PieceSizePresets();

// The smallest piece, header included, that cuts `size` bytes into at most `count`
// pieces; 0 for a count below 1. Small files may come out in fewer pieces.
int64_t PieceSizeForCount(int64_t size, int count);

// "1048576", "700M", "4.7G", "650MB", "1GiB", "cd": the size in bytes, -1 when the text
// is none of these or gives no whole byte. K, M, G, T, KiB, MiB, GiB, TiB count in
// powers of 1024, KB, MB, GB, TB in powers of 1000; units and preset names in any case.
int64_t ParsePieceSize(std::string_view text);

}  // namespace stamina
