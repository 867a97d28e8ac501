// The checksum files beside a plain piece set: reading them (they come from anywhere,
// so every line is checked and nothing in them is trusted), and the verdicts shown.
#include "internal.h"
#include "plain_set.h"
#include "set_names.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace stamina {
namespace {

using detail::Fd;

// Far beyond any real checksum file; a larger one is refused rather than read whole.
constexpr int64_t kSideFileLimit = 1 << 20;

enum class Form { KeyValues, NameThenCrc, DigestThenName };

struct SideKind {
    const char* Extension;   // lower case; the upper-case name is looked at too
    SumKind Kind;
    Form Layout;
    size_t HexDigits;
    const char* Tag = "";    // of the tagged form "SHA256 (name) = digest"
};

constexpr SideKind kSideKinds[] = {
    {".crc", SumKind::Crc32, Form::KeyValues, 8},
    {".sfv", SumKind::Crc32, Form::NameThenCrc, 8},
    {".md5", SumKind::Md5, Form::DigestThenName, 32, "MD5"},
    {".sha1", SumKind::Sha1, Form::DigestThenName, 40, "SHA1"},
    {".sha256", SumKind::Sha256, Form::DigestThenName, 64, "SHA256"},
};

int FailFor(const std::string& path, int code) {
    detail::SetErrorFile(path);
    return detail::FailWith(code);
}

std::string LastComponent(const std::string& path) { return detail::SplitFolder(path).second; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The digest in lower case, or empty when `text` is not `digits` hexadecimal digits.
std::string HexDigest(const std::string& text, size_t digits) {
    if (text.size() != digits) return {};
    std::string out;
    for (char c : text) {
        const char l = Lower(c);
        if (!((l >= '0' && l <= '9') || (l >= 'a' && l <= 'f'))) return {};
        out += l;
    }
    return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string TrimBlanks(const std::string& text) {
    size_t from = 0, to = text.size();
    while (from < to && IsBlank(text[from])) ++from;
    while (to > from && IsBlank(text[to - 1])) --to;
    return text.substr(from, to - from);
}

// The lines of a file's text: a byte order mark and the CR of CRLF line ends dropped.
std::vector<std::string> Lines(std::string text) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The sum programs mark a line whose name holds a backslash or a line end with a
// leading backslash and write those characters escaped.
bool Unescape(std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '\\') {
            out += name[i];
            continue;
        }
        if (++i == name.size()) return false;
        switch (name[i]) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return false;
        }
    }
    name = std::move(out);
    return true;
}

// A path as a line writes it. `windows`: a backslash separates folders, as the tools
// of that system write them (the sum programs escape a backslash that is part of a
// name, and mark such lines).
struct LinePath {
    std::string Path;
    bool Windows = false;
};

// "digest  name", "digest *name" or the tagged "SHA256 (name) = digest"; false for a
// line of another form.
bool ParseSumLine(std::string line, const SideKind& kind, SumLine& out, LinePath& path) {
    const size_t digits = kind.HexDigits;
    const bool escaped = !line.empty() && line[0] == '\\';
    if (escaped) line.erase(0, 1);
    const std::string tag = std::string(kind.Tag) + " (";
    std::string name;
    if (line.compare(0, tag.size(), tag) == 0) {
        const size_t close = line.rfind(") = ");
        if (close == std::string::npos || close < tag.size() || line.size() != close + 4 + digits) return false;
        out.Digest = HexDigest(line.substr(close + 4), digits);
        name = line.substr(tag.size(), close - tag.size());
    } else {
        if (line.size() < digits + 2 || line[digits] != ' ') return false;
        out.Digest = HexDigest(line.substr(0, digits), digits);
        size_t nameAt = digits + 1;
        if (line[nameAt] == ' ' || line[nameAt] == '*') ++nameAt;
        name = line.substr(nameAt);
    }
    if (out.Digest.empty() || name.empty() || (escaped && !Unescape(name))) return false;
    path = {name, !escaped};
    return true;
}

// "name CRC32": the last blank-separated word is the CRC-32, names may hold blanks.
bool ParseSfvLine(const std::string& line, SumLine& out, LinePath& path) {
    const std::string trimmed = TrimBlanks(line);
    size_t blank = trimmed.find_last_of(" \t");
    if (blank == std::string::npos) return false;
    out.Digest = HexDigest(trimmed.substr(blank + 1), 8);
    const std::string name = TrimBlanks(trimmed.substr(0, blank));
    if (out.Digest.empty() || name.empty()) return false;
    path = {name, true};
    return true;
}

// The folder as the system resolves it; empty when it cannot be.
std::string Resolved(const std::string& folder) {
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real) return {};
    std::string out = real;
    std::free(real);
    return out;
}

// The name a line's path gives, folder left out, when it is about a file in the set's
// folder: a bare name, one under a folder that resolves to the set's, or a Windows
// path (written elsewhere: only its name can tell). False for a file elsewhere.
bool NameInSetFolder(LinePath path, const std::string& setFolder, std::string& name) {
    std::string& text = path.Path;
    bool drive = false;
    if (path.Windows && text.find('\\') != std::string::npos) {
        std::replace(text.begin(), text.end(), '\\', '/');
        drive = text.size() > 2 && text[1] == ':' && text[2] == '/';
    }
    while (text.compare(0, 2, "./") == 0) text.erase(0, 2);
    const size_t slash = text.rfind('/');
    name = slash == std::string::npos ? text : text.substr(slash + 1);
    if (slash == std::string::npos || drive) return !name.empty();
    const std::string folder = slash == 0 ? "/" : text.substr(0, slash);
    const std::string here = Resolved(setFolder), there = Resolved(folder[0] == '/' ? folder : setFolder + "/" + folder);
    return !name.empty() && !here.empty() && here == there;
}

// filename=, size= and crc32= lines, keys in any case, each at most once; other keys
// are left alone. The one line they make is about the whole file.
bool ParseKeyValues(const std::vector<std::string>& lines, SumLine& out) {
    bool haveName = false, haveSize = false;
    for (const std::string& line : lines) {
        if (TrimBlanks(line).empty()) continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) return false;
        std::string key = TrimBlanks(line.substr(0, equals));
        for (char& c : key) c = Lower(c);
        const std::string value = line.substr(equals + 1);
        if (key == "filename") {
            if (haveName) return false;
            haveName = true;
            // Blanks around "=" are the layout's, not the name's.
            out.Name = LastComponent(TrimBlanks(value));
        } else if (key == "size") {
            const std::string digits = TrimBlanks(value);
            if (haveSize || digits.empty() || digits.size() > 18 ||
                digits.find_first_not_of("0123456789") != std::string::npos)
                return false;
            haveSize = true;
            out.Size = std::stoll(digits);
        } else if (key == "crc32") {
            if (!out.Digest.empty()) return false;
            out.Digest = HexDigest(TrimBlanks(value), 8);
            if (out.Digest.empty()) return false;
        }
    }
    out.Piece = 0;
    return !out.Digest.empty();
}

// The file's text, or false when it cannot be read or is too large to be one.
bool ReadSmallFile(const std::string& path, std::string& text) {
    struct stat st {};
    Fd fd = detail::OpenForRead(path, st);
    if (!fd || st.st_size > kSideFileLimit) return false;
    text.resize(static_cast<size_t>(st.st_size));
    const int64_t got = detail::ReadUpTo(fd.Get(), text.data(), text.size(), 0);
    if (got < 0) return false;
    text.resize(static_cast<size_t>(got));
    return true;
}

// What the names in a checksum file can stand for: a piece's number, or 0 for the
// whole file. A file of many lines is looked up line by line.
using NamesOfSet = std::unordered_map<std::string, int>;

NamesOfSet NamesOf(const PlainSet& set) {
    NamesOfSet names;
    names.emplace(LastComponent(set.Base), 0);
    for (int i = 0; i < set.Count(); ++i) names[LastComponent(set.Pieces[static_cast<size_t>(i)])] = i + 1;
    return names;
}

// The lines of the side file about the set; false when a line is not of its kind.
// Whether a name is that of a piece past the set's last: the set lacks its end.
// A piece of the set's name outside its numbers: the first the set lacks at its end,
// or a lost ".000" before its ".001". -1 for any other name.
int PieceOutsideTheSet(const std::string& name, const PlainSet& set) {
    const int number = detail::PlainPieceNumber(name);
    if (number < 0 || name != LastComponent(set.Base) + PieceExtension(number)) return -1;
    if (number > set.LastNumber()) return set.LastNumber() + 1;
    return number < set.First ? number : -1;
}

bool ParseSideFile(const std::string& text, const SideKind& kind, const PlainSet& set, const NamesOfSet& names,
                   std::vector<SumLine>& about, int& missing) {
    const std::vector<std::string> lines = Lines(text);
    if (kind.Layout == Form::KeyValues) {
        SumLine line;
        if (!ParseKeyValues(lines, line)) return false;
        about.push_back(line);
        return true;
    }
    const char comment = kind.Layout == Form::NameThenCrc ? ';' : '#';
    for (const std::string& raw : lines) {
        const std::string trimmed = TrimBlanks(raw);
        if (trimmed.empty() || trimmed[0] == comment) continue;
        SumLine line;
        LinePath path;
        const bool ok = kind.Layout == Form::NameThenCrc ? ParseSfvLine(raw, line, path)
                                                          : ParseSumLine(raw, kind, line, path);
        if (!ok) return false;
        // A line about a file of the same name in another folder is about another file.
        if (!NameInSetFolder(path, detail::SplitFolder(set.Base).first, line.Name)) continue;
        const auto named = names.find(line.Name);
        if (named == names.end()) {
            if (missing < 0) missing = PieceOutsideTheSet(line.Name, set);
            continue;   // about another file
        }
        line.Piece = named->second;
        about.push_back(std::move(line));
    }
    return true;
}

// A name the rebuilt file can take in the set's folder without harm.
bool IsPlainName(const std::string& name, const PlainSet& set, const std::vector<SideFile>& sides) {
    if (name.empty() || name == "." || name == ".." || name.size() > NAME_MAX) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/') return false;
    // Never one of the set's own files, nor a name of their form.
    if (IsSetOwnName(name, LastComponent(set.Base))) return false;
    for (const std::string& piece : set.Pieces)
        if (name == LastComponent(piece)) return false;
    for (const SideFile& side : sides)
        if (name == LastComponent(side.Path)) return false;
    return true;
}

const SideFile* CrcFileOf(const PlainSet& set, const std::vector<SideFile>& sides) {
    for (const SideFile& side : sides)
        if (side.Path == set.Base + ".crc" && !side.Lines.empty()) return &side;
    return nullptr;
}

// The name a verdict gives a line's file: the name the side file writes, or for a
// ".crc" file without filename= the set's name, which is the side file's without its
// extension.
std::string SubjectOf(const SumCheck& sum) {
    if (!sum.Line.Name.empty()) return sum.Line.Name;
    const std::string side = LastComponent(sum.SideFile);
    return side.substr(0, side.rfind('.'));
}

}  // namespace

namespace {

// The side files of one kind beside the set: its lower-case and its upper-case name
// ("film.SHA256"), once on a file system that takes both for one file.
std::vector<std::string> SidePaths(const std::string& base, const SideKind& kind) {
    std::string upper = kind.Extension;
    for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    std::vector<std::string> paths;
    struct stat lower {}, other {};
    const bool haveLower = ::lstat((base + kind.Extension).c_str(), &lower) == 0;
    if (haveLower) paths.push_back(base + kind.Extension);
    if (::lstat((base + upper).c_str(), &other) == 0 && !(haveLower && detail::SameFile(lower, other)))
        paths.push_back(base + upper);
    return paths;
}

int FindSideFilesSteps(const PlainSet& set, std::vector<SideFile>& sides) {
    sides.clear();
    NamesOfSet names = NamesOf(set);
    int missing = -1;   // a piece a side file names that the set lacks
    for (const SideKind& kind : kSideKinds) {
        for (const std::string& path : SidePaths(set.Base, kind)) {
            SideFile side;
            side.Path = path;
            side.Kind = kind.Kind;
            std::string text;
            if (!ReadSmallFile(path, text) || !ParseSideFile(text, kind, set, names, side.Lines, missing) ||
                side.Lines.empty()) {
                sides.clear();
                return FailFor(path, kChecksumFileInvalid);
            }
            // Sum files may name the whole file as the ".crc" file does.
            if (kind.Layout == Form::KeyValues && !side.Lines.front().Name.empty())
                names.emplace(side.Lines.front().Name, 0);
            sides.push_back(std::move(side));
        }
    }
    if (missing >= 0) {
        sides.clear();
        return FailFor(set.Base + PieceExtension(missing), kPlainSetGap);
    }
    // Pieces past the last a side file lists pieces up to: perhaps another set's. A
    // line about the whole file, in any side file, checks every piece anyway.
    const bool whole = std::any_of(sides.begin(), sides.end(), [](const SideFile& side) {
        return std::any_of(side.Lines.begin(), side.Lines.end(), [](const SumLine& line) { return line.Piece == 0; });
    });
    for (const SideFile& side : sides) {
        int listed = 0;
        for (const SumLine& line : side.Lines) listed = std::max(listed, line.Piece);
        if (!whole && listed > 0 && listed < set.Count()) {
            const std::string extra = set.Pieces[static_cast<size_t>(listed)];
            sides.clear();
            return FailFor(extra, kPieceNotListed);
        }
    }
    return 0;
}

}  // namespace

Failure FindSideFiles(const PlainSet& set, std::vector<SideFile>& sides) {
    return detail::Outcome([&] { return FindSideFilesSteps(set, sides); });
}

std::string PlainTargetName(const PlainSet& set, const std::vector<SideFile>& sides) {
    if (const SideFile* crc = CrcFileOf(set, sides)) {
        const std::string& name = crc->Lines.front().Name;
        if (IsPlainName(name, set, sides)) return name;
    }
    return LastComponent(set.Base);
}

const SumCheck* FirstMismatch(const PlainCheck& check) {
    const SumCheck* whole = nullptr;
    for (const SumCheck& sum : check.Checks) {
        if (sum.Match()) continue;
        if (sum.Line.Piece > 0) return &sum;
        if (!whole) whole = &sum;
    }
    return whole;
}

bool PlainCheck::AllMatch() const { return FirstMismatch(*this) == nullptr; }

std::string SideFileVerdict(const PlainSet& set, const std::vector<SideFile>& sides, const PlainCheck& check) {
    if (sides.empty() || !check.Checked()) {
        const bool lastFull = !set.Sizes.empty() && set.Sizes.back() == set.Sizes.front();
        // A lost last piece cannot be told from a set that ends on a whole piece.
        return std::string("not verified: no checksum file") +
               (lastFull ? "; the last piece is as large as the others: pieces may be missing at the end" : "");
    }
    if (const SumCheck* bad = FirstMismatch(check))
        return SubjectOf(*bad) + " does not match " + LastComponent(bad->SideFile);
    if (!check.Uncovered.empty()) {
        std::string names;
        for (int piece : check.Uncovered)
            names += (names.empty() ? "" : ", ") + LastComponent(set.Pieces[static_cast<size_t>(piece - 1)]);
        return "not verified: no checksum line for " + names;
    }
    std::string names;
    for (const SideFile& side : sides) names += (names.empty() ? "" : ", ") + LastComponent(side.Path);
    return "verified: " + names;
}

std::string PieceSumVerdict(const PlainCheck& check, int piece) {
    std::vector<std::string> good, bad;
    for (const SumCheck& sum : check.Checks) {
        if (sum.Line.Piece != piece) continue;
        std::vector<std::string>& list = sum.Match() ? good : bad;
        const std::string name = LastComponent(sum.SideFile);
        if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
    }
    if (!bad.empty()) return "Does not match " + bad.front();
    if (good.empty()) return {};
    std::string names;
    for (const std::string& name : good) names += (names.empty() ? "" : ", ") + name;
    return "OK (" + names + ")";
}

std::string CrcSideFileText(const std::string& name, int64_t size, uint32_t crc) {
    // A line end or other control character would break the line: each becomes "_".
    std::string line = name;
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", crc);
    // CRLF, as the file managers that read these files write them.
    return "filename=" + line + "\r\nsize=" + std::to_string(size) + "\r\ncrc32=" + hex + "\r\n";
}

}  // namespace stamina
