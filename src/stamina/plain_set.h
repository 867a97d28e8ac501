// Piece sets other tools make: base.001, base.002, ... holding the file's bytes and
// nothing else, and the checksum files that often come beside them.
#pragma once

#include "stamina.h"

#include <cstdint>
#include <string>
#include <vector>

namespace stamina {

// Numbers ".000" (or ".001") to ".999", and on past it as archivers number:
// ".1000", ".1001", ...
inline constexpr int kMaxPlainPieces = 99999;

// A set of plain pieces: base + ".001" (or ".000") and the pieces numbered on from it.
struct PlainSet {
    std::string Base;                  // the pieces' path without their number
    int First = 1;                     // the first piece's number: 1, or 0 for a set from ".000"
    std::vector<std::string> Pieces;   // base + ".001", ".002", ... in order
    std::vector<int64_t> Sizes;        // each piece's size
    int64_t Size = 0;                  // their sum: the rebuilt file's size
    int Count() const { return static_cast<int>(Pieces.size()); }
    int LastNumber() const { return First + Count() - 1; }
};

// Whether `path` is a regular file named like a piece (".000" .. ".999", ".1000" ...) that begins
// with neither a split header nor a recovery header. Says nothing of its siblings.
bool IsPlainPiece(const std::string& path);
// Whether `path` is the ".001" of a plain set: a plain piece with a ".002" beside it.
// Cheap enough for a search's filter.
bool IsPlainSetStart(const std::string& path);

// The plain set `path` (any of its pieces) belongs to, looked up in its folder: at
// least two pieces, no gap in the numbers (kPlainSetGap, naming the first missing
// piece), every piece but the last of one size and the last not larger
// (kPlainPieceSize, naming the piece), naming the file;
// kNotAPieceSet for a path that is no plain piece or has no sibling.
Failure FindPlainSet(const std::string& path, PlainSet& set);

// The checksums side files carry.
enum class SumKind { Crc32, Md5, Sha1, Sha256 };

// A line of a side file about the set's file or one of its pieces.
struct SumLine {
    std::string Name;       // as the side file writes it, folder left out
    int Piece = 0;          // 0: the whole file; 1..Count(): that piece
    std::string Digest;     // lower-case hexadecimal; 8 digits for a CRC-32
    int64_t Size = -1;      // a ".crc" file's size= line; -1 when it has none
};

// A checksum file beside a set, named base + ".crc" (filename=, size= and crc32=
// lines; always about the whole file, whatever its name), ".sfv" (a name and a CRC-32
// per line, ";" starts a comment), ".md5", ".sha1" or ".sha256" ("digest  name" or
// "digest *name" lines, as the sum programs write them).
struct SideFile {
    std::string Path;
    SumKind Kind = SumKind::Crc32;
    std::vector<SumLine> Lines;   // only those about the set; other lines are left out
};

// The side files beside `set`, in the order above; kChecksumFileInvalid
// naming a side file that cannot be read, is not of its kind, or says nothing about
// the set's file or any of its pieces; kPlainSetGap naming the piece after the set's
// last when a side file has a line for it (the set lost its end); kPieceNotListed
// naming the first piece past the last one a side file lists pieces up to (a piece
// that may be another set's).
Failure FindSideFiles(const PlainSet& set, std::vector<SideFile>& sides);

// The name to rebuild the file under: a ".crc" side file's filename= when it is a
// plain file name, else the last component of the set's base.
std::string PlainTargetName(const PlainSet& set, const std::vector<SideFile>& sides);

// A side-file line against the bytes read.
struct SumCheck {
    std::string SideFile;   // its path
    SumLine Line;
    std::string Found;      // the digest of the bytes read, in the same form
    int64_t FoundSize = 0;  // the bytes read for it
    bool Match() const { return Found == Line.Digest && (Line.Size < 0 || Line.Size == FoundSize); }
};

struct PlainCheck {
    std::vector<SumCheck> Checks;   // every line of every side file, in their order
    uint32_t Crc = 0;               // CRC-32 of the whole file the pieces make
    // Without a line about the whole file: the pieces (1..Count) no line is about,
    // whose bytes nothing checked.
    std::vector<int> Uncovered;
    bool Checked() const { return !Checks.empty(); }
    bool AllMatch() const;
    // Every byte of the result was covered by a line that matched.
    bool Verified() const { return Checked() && Uncovered.empty() && AllMatch(); }
};

// Reads every piece once, working out the CRC-32 of the whole and every side file's
// digests of the whole file and of the pieces on the way. No failure also when a line
// does not match (see the checks); else why the pieces could not be read (kFileChanged
// when a piece's size changed since FindPlainSet) or kOperationAborted. `progress`
// hears the bytes read.
Failure CheckPlainSet(const CrcProgress& progress, const PlainSet& set, const std::vector<SideFile>& sides,
                      PlainCheck& check);

// Joins the set into `target` as MergePiece does: into a partial file beside it, the
// bytes read back and checked against the CRC-32 worked out on the way, the target
// replaced only at the end; until then an existing target stays as it was. The side
// files are checked in the same pass: a line that does not match fails with
// kChecksumMismatch naming the piece (a piece's line) or the side file (the whole
// file's line). kTargetIsPiece when the target is, or is a link to, one of the pieces.
// `progress` hears the bytes written and then read back (twice the set's size).
Failure JoinPlainSet(const CrcProgress& progress, const PlainSet& set, const std::vector<SideFile>& sides,
                     const std::string& target, PlainCheck& check);

// The line a join fails for: the first piece's line that does not match, else the
// first whole-file line that does not; null when all match.
const SumCheck* FirstMismatch(const PlainCheck& check);

// For the status line, the history file and the command line: "verified: film.sha256,
// film.sfv" (the side files' names) when every byte was covered by a matching line;
// "not verified: no checksum file" (with a warning that pieces may be missing at the
// end when the last piece is as large as the others); "not verified: no checksum line
// for film.002" naming the pieces no line covers; or for the first line that does not
// match "film.003 does not match film.sfv" ("film does not match film.sha256" for the
// whole file's line).
std::string SideFileVerdict(const PlainSet& set, const std::vector<SideFile>& sides, const PlainCheck& check);
// One piece's verdict for the Verify window: "OK (film.sfv)", "Does not match
// film.sfv", or empty when no side file has a line for it.
std::string PieceSumVerdict(const PlainCheck& check, int piece);

// The ".crc" side file QuickSplit writes beside its pieces: "filename=", "size=" and
// "crc32=" lines (the CRC-32 as eight upper-case hexadecimal digits), CRLF line ends;
// a control character in the name is written as "_".
std::string CrcSideFileText(const std::string& name, int64_t size, uint32_t crc);

}  // namespace stamina
