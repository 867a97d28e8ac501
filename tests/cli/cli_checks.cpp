/*
 * Lets the command-line tests judge the program by independent means: Python reads its JSON, zlib
 * computes the checksums, and /proc tells whether a process lives.
 */
#include "cli_checks.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace clitest {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A last line without a line end still counts, and "a\n" gives one line, not two.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool JsonHolds(const std::string& json, const std::string& expression, const testing_support::TempDir& dir) {
    testing_support::WriteFile(dir / "doc.json", json);
    // The expression is pasted in as Python code. A document that does not parse ends Python with
    // an error, which also gives false.
    const std::string program = "import json, sys\nd = json.load(open(sys.argv[1]))\nsys.exit(0 if (" + expression +
                                ") else 1)\n";
    return testing_support::RunProgram({"python3", "-c", program, dir / "doc.json"}) == 0;
}

std::string CrcHex(const std::string& bytes, const char* form) {
    const auto value = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    char text[16];
    std::snprintf(text, sizeof text, form, static_cast<unsigned>(value));
    return text;
}

bool Running(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The process name stands in parentheses and may itself hold ")", so the last one counts. The
    // state letter follows after a blank; Z, ended but not yet waited for, counts as not running.
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

std::string Shown(const std::string& name) {
    std::string shown;
    for (const char c : name) {
        // Without the cast, a signed char such as 0xE9 would print as FFFFFFE9.
        const unsigned char byte = static_cast<unsigned char>(c);
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        shown += c == '\\' ? std::string("\\\\") : byte < 0x20 || byte >= 0x7F ? std::string(escaped) : std::string(1, c);
    }
    return shown;
}

}  // namespace clitest
