// A command runs on a machine without a display: none of the window's libraries is
// linked into the program or mapped while a command works; the window part still
// loads when no command is given.
#include "run_program.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <utility>
#include <sstream>

using clitest::RunTool;
using testing_support::TempDir;

namespace {

const char* const kWindowLibraries[] = {"libQt6", "libX11", "libxcb", "libwayland", "libEGL", "libGL", "libxkbcommon"};

// The window libraries named in a list of loaded or linked libraries.
std::vector<std::string> WindowLibrariesIn(const std::string& list) {
    std::vector<std::string> found;
    for (const char* name : kWindowLibraries)
        if (list.find(name) != std::string::npos) found.push_back(name);
    return found;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(LoadedLibraries, TheProgramLinksNoWindowLibrary) {
    const clitest::Ran ldd = RunTool({"/usr/bin/ldd", clitest::Program()});
    ASSERT_EQ(ldd.Code, 0) << ldd.Err;
    // The engine's libraries are listed, so the list is the real one.
    ASSERT_NE(ldd.Out.find("libdeflate"), std::string::npos) << ldd.Out;
    EXPECT_EQ(WindowLibrariesIn(ldd.Out), std::vector<std::string>{}) << ldd.Out;
}

TEST(LoadedLibraries, ACommandAtWorkHasNoWindowLibraryMapped) {
    TempDir dir;
    // The command's output goes into a named pipe the test holds open without reading:
    // with more lines than the pipe holds, the program waits in its work until the test
    // has looked at what it mapped.
    const std::string name(100, 'n');
    testing_support::WriteFile(dir / name, "x");
    std::vector<std::string> args{"crc", "--"};
    constexpr int kLines = 2000;   // about 200 KB of lines against a 64 KiB pipe
    args.insert(args.end(), kLines, name);
    const std::string fifo = dir / "out";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int pid = clitest::StartVantrel(args, dir.Path(), fifo);
    // Should an assertion end the test early, the closed pipe ends the program too.
    struct Closer {
        int Fd;
        ~Closer() { if (Fd >= 0) ::close(Fd); }
    } readEnd{reader};

    pollfd wait{reader, POLLIN, 0};
    ASSERT_EQ(::poll(&wait, 1, -1), 1);
    ASSERT_TRUE(wait.revents & POLLIN) << "the command ended without output";
    const std::string maps = ReadAll("/proc/" + std::to_string(pid) + "/maps");
    EXPECT_NE(maps.find("/bin/vantrel"), std::string::npos) << "not the program's own map: " << maps;
    EXPECT_NE(maps.find("libdeflate"), std::string::npos) << "the engine's library is not mapped: " << maps;
    EXPECT_EQ(WindowLibrariesIn(maps), std::vector<std::string>{}) << maps;

    // Then the command finishes its work as usual.
    ::fcntl(reader, F_SETFL, 0);
    std::string out;
    char buffer[65536];
    for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(got));
    ::close(std::exchange(readEnd.Fd, -1));
    EXPECT_EQ(clitest::WaitFor(pid), 0);
    char sum[16];
    std::snprintf(sum, sizeof sum, "%X", static_cast<unsigned>(crc32(0, reinterpret_cast<const Bytef*>("x"), 1)));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), kLines);
    EXPECT_EQ(out.substr(0, out.find('\n')), std::string(sum) + "  " + name);
}

TEST(LoadedLibraries, WithoutACommandTheWindowPartLoads) {
    TempDir dir;
    // The window on the offscreen platform; the runner leaves the display out.
    const clitest::Ran ran =
        RunTool({"/usr/bin/env", "QT_QPA_PLATFORM=offscreen", clitest::Program(), "--self-check"}, dir.Path());
    EXPECT_NE(ran.Out.find("main window: shown\n"), std::string::npos) << ran.Out << ran.Err;
    EXPECT_EQ(ran.Err.find("cannot load the window part"), std::string::npos) << ran.Err;
}
