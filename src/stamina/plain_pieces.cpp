#include "plain_pieces.h"
#include "plain_set.h"

#include "internal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <tuple>

namespace stamina {
namespace {

using namespace detail;

std::string ThreeDigits(int n) { return PieceExtension(n).substr(1); }

// The copy steps of the table: big ones first, then ever smaller ones for the rest.
int64_t Chunk(int64_t remaining) {
    for (int64_t step : {12000, 6000, 3000, 1500, 500, 100, 25, 5})
        if (remaining >= step) return step;
    return 1;
}

// An empty file still gets its one empty piece.
int64_t PiecesToWrite(int64_t length, int64_t pieceSize) { return std::max<int64_t>(QuickPieceCount(length, pieceSize), 1); }

// A file name for a shell: single quotes, an embedded one closed and escaped.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A name on a comment line: a line end or other control character in it would start
// a command of its own, so each becomes "_".
std::string OneLine(const std::string& name) {
    std::string text = name;
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    return text;
}

// A name between double quotes on a command line of the batch file. The command
// interpreter expands "%" even there ("%%" is one) and has no way to quote a quote,
// so one cannot end the quotes early.
std::string BatchQuoted(const std::string& name) {
    std::string text = "\"";
    for (char c : OneLine(name)) text += c == '%' ? std::string("%%") : c == '"' ? std::string("_") : std::string(1, c);
    return text + "\"";
}

// A name on the batch file's echo line, where it stands without quotes: "&", "|",
// "<" and ">" would start another command, so they are escaped with "^".
std::string BatchEchoed(const std::string& name) {
    const std::string quoted = BatchQuoted(name);
    std::string text;
    for (char c : quoted.substr(1, quoted.size() - 2)) {
        if (c == '^' || c == '&' || c == '|' || c == '<' || c == '>') text += '^';
        text += c;
    }
    return text;
}

std::string Joined(const std::vector<std::string>& lines, const std::string& end) {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Something is at the name, a dangling link included.
bool Taken(const std::string& path, bool& link) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    link = S_ISLNK(st.st_mode);
    return true;
}

// Both names lead to one file (links followed); false when either is missing.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

// The first `limit` bytes of a regular file that is not a link; empty when there is none.
std::string Head(const std::string& path, size_t limit) {
    bool link = false;
    struct stat st {};
    if (!Taken(path, link) || link) return {};
    Fd in = OpenForRead(path, st);
    if (!in) return {};
    std::string text(std::min<size_t>(limit, static_cast<size_t>(st.st_size)), '\0');
    const int64_t got = ReadUpTo(in.Get(), text.data(), text.size(), 0);
    text.resize(got < 0 ? 0 : static_cast<size_t>(got));
    return text;
}

// The whole text of an earlier batch file or script.
std::string TextOf(const std::string& path) { return Head(path, SIZE_MAX); }

// How the batch file and the script QuickSplit writes for `name` begin.
std::string BatchStart(const std::string& name) {
    const std::vector<std::string> lines = QuickBatchLines(name, {}, 1);
    return Joined({lines.begin(), lines.begin() + 5}, "\r\n") + ": Output file name: " + OneLine(name) + "   Size: ";
}
std::string ScriptStart(const std::string& name) {
    const std::string script = QuickShellScript(name, 0, 1), named = "# " + OneLine(name) + " (";
    return script.substr(0, script.find(named) + named.size());
}
std::string CrcStart(const std::string& name) {
    const std::string text = CrcSideFileText(name, 0, 0);
    return text.substr(0, text.find("size=") + 5);
}

// `folder` + base + suffix when nothing is there or QuickSplit wrote it for this file
// (`start`), else the first such name with "_2", "_3", ... after the base.
std::string OwnOrFreeName(const std::string& folder, const std::string& base, const std::string& suffix,
                          const std::string& source, const std::string& start) {
    for (int n = 1;; ++n) {
        const std::string path = folder + base + (n == 1 ? std::string() : "_" + std::to_string(n)) + suffix;
        bool link = false;
        if (!Taken(path, link)) return path;
        if (!SameFile(path, source) && Head(path, start.size()) == start) return path;
    }
}

std::string NameOf(const std::string& path) { return SplitFolder(path).second; }

// Writes a new file that takes its name only once complete: nothing half-written
// carries the name, and a link found there is replaced instead of followed.
int WriteText(const std::string& path, const std::string& text, uint32_t mode) {
    const Failure failed =
        WriteNewFile(path, mode, [&](const AppendBytes& append) { return append(text.data(), text.size()); });
    return failed.Failed() ? Fail({failed.Code, path}) : 0;
}

}  // namespace

std::string QuickBaseName(const std::string& name) { return name.substr(0, name.find('.')); }

std::string QuickPieceName(const std::string& base, int piece) { return base + PieceExtension(piece); }

int64_t QuickPieceCount(int64_t length, int64_t pieceSize) {
    if (pieceSize <= 0) return 0;
    int64_t n = length / pieceSize;
    if (n * pieceSize != length) ++n;
    return n;
}

std::vector<std::string> QuickBatchLines(const std::string& name, const std::string& groupedLength, int count) {
    const std::string base = QuickBaseName(name), shown = OneLine(name), quoted = BatchQuoted(name);
    std::vector<std::string> lines{"@echo off",
                                   ":",
                                   ": This batch (.bat) file was created by Vantrel",
                                   ": It joins the pieces back into the original file with copy /b.",
                                   ":",
                                   ": Output file name: " + shown + "   Size: " + groupedLength + " bytes",
                                   ": Split file names: " + OneLine(QuickPieceName(base, 1)) + "-" + ThreeDigits(count),
                                   ":",
                                   ": Be sure the split files are in the same directory",
                                   ": as this batch (.bat) file.",
                                   ":",
                                   ": Double-click this batch (.bat) file to start the merge.",
                                   ":"};
    for (int piece = 1; piece <= count; ++piece) {
        const std::string pieceName = BatchQuoted(QuickPieceName(base, piece));
        lines.push_back(piece == 1 ? "copy /b " + pieceName + " " + quoted : "copy /b " + quoted + "+" + pieceName);
    }
    lines.push_back("echo File " + BatchEchoed(name) + " successfully merged.");
    return lines;
}

std::string QuickShellScript(const std::string& name, int64_t length, int count) {
    const std::string base = QuickBaseName(name);
    std::string script = "#!/bin/sh\n"
                         "# This shell script was created by Vantrel: it joins the pieces back into\n"
                         "# " + OneLine(name) + " (" + std::to_string(length) + " bytes) with cat.\n"
                         "cd \"$(dirname -- \"$0\")\" || exit 1\n"
                         // A piece whose name starts with "-" is not an option.
                         "cat --";
    for (int piece = 1; piece <= count; ++piece) script += " " + ShellQuoted(QuickPieceName(base, piece));
    script += " > " + ShellQuoted(name) + " && echo " + ShellQuoted("File " + name + " successfully merged.") + "\n";
    return script;
}

std::string GroupDigits(int64_t value, const std::string& separator) {
    const std::string digits = std::to_string(value < 0 ? -static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
    std::string text = value < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += separator;
        text += digits[i];
    }
    return text;
}

QuickOutputs PlanQuickOutputs(const std::string& path, const std::string& folder, int64_t pieceSize) {
    QuickOutputs outputs;
    struct stat st {};
    const int64_t count = PiecesToWrite(::stat(path.c_str(), &st) == 0 ? st.st_size : 0, pieceSize);
    const std::string name = NameOf(path), base = QuickBaseName(name);
    outputs.Batch = OwnOrFreeName(folder, base, ".bat", path, BatchStart(name));
    outputs.Script = OwnOrFreeName(folder, base, ".sh", path, ScriptStart(name));
    outputs.Crc = OwnOrFreeName(folder, base, ".crc", path, CrcStart(name));
    for (const auto& [kind, chosen, usual] : {std::tuple{"batch file", outputs.Batch, base + ".bat"},
                                              std::tuple{"shell script", outputs.Script, base + ".sh"},
                                              std::tuple{"checksum file", outputs.Crc, base + ".crc"}})
        if (NameOf(chosen) != usual)
            outputs.Notes.push_back(usual + " is kept: the " + kind + " is named " + NameOf(chosen));
    // The earlier batch file and script name the pieces they join.
    const std::string batch = TextOf(outputs.Batch), script = TextOf(outputs.Script);
    for (int piece = 1; piece <= count; ++piece) {
        const std::string pieceName = QuickPieceName(base, piece), piecePath = folder + pieceName;
        outputs.Pieces.push_back(piecePath);
        bool link = false;
        if (!Taken(piecePath, link)) continue;
        if (SameFile(piecePath, path)) outputs.SourceAmongPieces = true;
        else if (link || !(Contains(batch, BatchQuoted(pieceName)) || Contains(script, ShellQuoted(pieceName))))
            outputs.Foreign.push_back(piecePath);
    }
    return outputs;
}

namespace {

int QuickSplitFileSteps(const std::string& path, const QuickOutputs& outputs, int64_t pieceSize,
                        const std::function<std::string(int64_t)>& grouped, int& count, const CrcProgress& progress) {
    count = 0;
    if (pieceSize < 1) return Fail(kInvalidArgument);
    if (outputs.SourceAmongPieces) return Fail(kPieceOverwritesSource);
    struct stat st {};
    Fd source = OpenForRead(path, st);
    if (!source) {
        SetErrorFile(path);
        return -1;
    }
    const std::string name = NameOf(path);
    const int64_t length = st.st_size;
    if (PiecesToWrite(length, pieceSize) != static_cast<int64_t>(outputs.Pieces.size())) {
        SetErrorFile(path);
        return Fail(kFileChanged);
    }
    int64_t offset = 0;
    uint32_t crc = 0;   // of the whole file, summed as the pieces are copied
    std::vector<char> buffer(static_cast<size_t>(Chunk(INT64_MAX)));   // the largest step
    do {
        int readError = -1;   // -1: no read failed; 0: the file ended early
        bool stopped = false;
        auto copyPiece = [&](const AppendBytes& append) {
            for (int64_t left = std::min(pieceSize, length - offset); left > 0;) {
                const int64_t step = Chunk(left);
                const int64_t got = ReadUpTo(source.Get(), buffer.data(), static_cast<size_t>(step), offset);
                if (got != step) {
                    readError = got < 0 ? errno : 0;
                    return false;
                }
                if (!append(buffer.data(), static_cast<size_t>(step))) return false;
                crc = Crc32(crc, buffer.data(), static_cast<size_t>(step));
                left -= step;
                offset += step;
                if (progress && progress(offset, length) != 0) {
                    stopped = true;
                    return false;
                }
            }
            return true;
        };
        const std::string& piece = outputs.Pieces[static_cast<size_t>(count)];
        if (WriteNewFile(piece, 0666, copyPiece).Failed()) {
            if (stopped) return Fail(kOperationAborted);
            // The piece's own failure, or the source's when reading it failed.
            SetErrorFile(readError < 0 ? piece : path);
            if (readError >= 0) return readError == 0 ? Fail(kFileChanged) : FailErrno(readError);
            return -1;
        }
        ++count;
    } while (offset < length);
    const std::string groupedLength = grouped ? grouped(length) : std::to_string(length);
    if (WriteText(outputs.Batch, Joined(QuickBatchLines(name, groupedLength, count), "\r\n"), 0666) != 0) return -1;
    // The script runs by itself: executable for everyone the umask allows.
    if (WriteText(outputs.Script, QuickShellScript(name, length, count), 0777) != 0) return -1;
    return WriteText(outputs.Crc, CrcSideFileText(name, length, crc), 0666);
}

}  // namespace

Failure QuickSplitFile(const std::string& path, const QuickOutputs& outputs, int64_t pieceSize,
                       const std::function<std::string(int64_t)>& grouped, int& count, const CrcProgress& progress) {
    return detail::Outcome([&] { return QuickSplitFileSteps(path, outputs, pieceSize, grouped, count, progress); });
}

}  // namespace stamina
