// encrypt, decrypt and quicksplit as scripts and terminals use them, run as the built program.
#include "crypt_file.h"
#include "failure_print.h"
#include "run_program.h"
#include "small_disk.h"
#include "stamina.h"
#include "terminal_session.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

using clitest::RunVantrel;
using testing_support::ReadFile;
using testing_support::FolderNames;
using testing_support::LargestOpenFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// For messages whose capitals do not matter. The cast is needed because std::tolower is undefined
// for negative values, which bytes above 0x7F are where char is signed.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The UTF-8 bytes the window hands over for a password typed in its field.
const std::string kPassword = "p\xC3\xA4ss w\xC3\xB6rd \"1\"";

}  // namespace

// The whole way through the built program: sealed in place, opened in place, with the same key
// file both times.
TEST(CryptCommand, EncryptThenDecryptWithAPasswordFileGivesTheOriginal) {
    TempDir dir;
    const std::string data = testing_support::RandomBytes(300000, 31);
    WriteFile(dir / "report.pdf", data);
    // The line end belongs to the file, not to the password.
    WriteFile(dir / "key", kPassword + "\n");
    const clitest::Ran encrypted = RunVantrel({"encrypt", "report.pdf", "--password-file", "key"}, dir.Path());
    ASSERT_EQ(encrypted.Code, 0) << encrypted.Err;
    EXPECT_TRUE(encrypted.Err.empty()) << "no progress line off a terminal: " << encrypted.Err;
    const std::string sealed = ReadFile(dir / "report.pdf");
    // An encrypted file begins with these eight bytes, which the other tests use as well to tell
    // that a file is sealed.
    EXPECT_EQ(sealed.substr(0, 8), "VTRLCRY1");
    // 64 random bytes do not turn up again by chance, so finding them would mean that a stretch of
    // the original was left unencrypted.
    EXPECT_FALSE(Has(sealed, data.substr(1000, 64))) << "no plain text left";
    const clitest::Ran decrypted = RunVantrel({"decrypt", "-q", "--password-file", "key", "report.pdf"}, dir.Path());
    ASSERT_EQ(decrypted.Code, 0) << decrypted.Err;
    // Compared inside EXPECT_TRUE, so a failure does not print 300000 random bytes.
    EXPECT_TRUE(ReadFile(dir / "report.pdf") == data);
    // The result takes the original's name, so a helper file left from either run would show up
    // here as a third name.
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"key", "report.pdf"})) << "nothing else is left";
}

// One format: the window's Encrypt tab calls CryptFile with the field's UTF-8 text.
TEST(CryptCommand, TheWindowsCallOpensWhatTheCommandSealedAndTheReverse) {
    TempDir dir;
    const std::string data = testing_support::RandomBytes(70000, 32);
    WriteFile(dir / "a.bin", data);
    WriteFile(dir / "b.bin", data);
    WriteFile(dir / "key", kPassword + "\n");
    ASSERT_EQ(RunVantrel({"encrypt", "a.bin", "--password-file", "key"}, dir.Path()).Code, 0);
    // The same call with the same arguments goes both ways: it opens a.bin, which the command
    // sealed, and further down seals b.bin, which is still plain.
    ASSERT_FALSE(stamina::CryptFile(dir / "a.bin", kPassword).Failed());
    EXPECT_TRUE(ReadFile(dir / "a.bin") == data);

    ASSERT_FALSE(stamina::CryptFile(dir / "b.bin", kPassword).Failed());
    ASSERT_EQ(ReadFile(dir / "b.bin").substr(0, 8), "VTRLCRY1");
    // The reverse direction: sealed by the library call, opened by the command, with the password
    // read from the key file.
    const clitest::Ran ran = RunVantrel({"decrypt", "b.bin", "--password-file", "key"}, dir.Path());
    ASSERT_EQ(ran.Code, 0) << ran.Err;
    EXPECT_TRUE(ReadFile(dir / "b.bin") == data);
}

TEST(CryptCommand, AWrongPasswordLeavesTheFileAsItWas) {
    TempDir dir;
    WriteFile(dir / "f", testing_support::RandomBytes(100000, 33));
    // Sealed through the library, so the command meets a proper encrypted file and the password is
    // the only thing wrong.
    ASSERT_FALSE(stamina::CryptFile(dir / "f", "right").Failed());
    const std::string sealed = ReadFile(dir / "f");
    WriteFile(dir / "key", "wrong\n");
    const clitest::Ran ran = RunVantrel({"decrypt", "f", "--password-file", "key"}, dir.Path());
    EXPECT_EQ(ran.Code, 1);
    EXPECT_TRUE(Has(Lower(ran.Err), "wrong password")) << ran.Err;
    // rfind with position 0 looks at the start of the text only, so this asks that the message
    // begins with the program's and the file's name.
    EXPECT_EQ(ran.Err.rfind("vantrel: f: ", 0), 0u) << "names the file: " << ran.Err;
    // The whole sealed file is compared, so a partly decrypted result or a changed header would be
    // noticed.
    EXPECT_TRUE(ReadFile(dir / "f") == sealed);
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"f", "key"}));
}

// Each direction refuses the other's file before a password is asked for.
TEST(CryptCommand, EncryptRefusesAnEncryptedFileAndDecryptAPlainOne) {
    TempDir dir;
    WriteFile(dir / "plain", "plain text");
    WriteFile(dir / "sealed", "plain text");
    ASSERT_FALSE(stamina::CryptFile(dir / "sealed", "pw").Failed());
    const std::string sealed = ReadFile(dir / "sealed");
    // There is no file named "none". If the password were fetched first, the message would be
    // about that file; the exact text below shows that the state of the target is looked at
    // before.
    const clitest::Ran twice = RunVantrel({"encrypt", "sealed", "--password-file", "none"}, dir.Path());
    EXPECT_EQ(twice.Code, 1);
    EXPECT_EQ(twice.Err, "vantrel: sealed: The file is already encrypted: it was left as it is.\n");
    EXPECT_TRUE(ReadFile(dir / "sealed") == sealed);
    const clitest::Ran plain = RunVantrel({"decrypt", "plain", "--password-file", "none"}, dir.Path());
    EXPECT_EQ(plain.Code, 1);
    EXPECT_EQ(plain.Err, "vantrel: plain: The file is not encrypted: it was left as it is.\n");
    EXPECT_EQ(ReadFile(dir / "plain"), "plain text");
    // Both names are missing here, and the message has to name the target, not the password file.
    const clitest::Ran missing = RunVantrel({"encrypt", "gone", "--password-file", "none"}, dir.Path());
    EXPECT_EQ(missing.Code, 1);
    EXPECT_EQ(missing.Err.rfind("vantrel: gone: ", 0), 0u) << missing.Err;
}

// Run as from cron: no terminal to ask on, and no file named.
TEST(CryptCommand, WithoutATerminalOrAPasswordFileTheCodeIsTwo) {
    TempDir dir;
    WriteFile(dir / "f", "plain text");
    // The order matters: encrypt meets the plain file and leaves it so. For decrypt the file is
    // sealed first, or the command would refuse it as not encrypted before it came to the
    // password.
    for (const char* command : {"encrypt", "decrypt"}) {
        if (std::string(command) == "decrypt") {
            ASSERT_FALSE(stamina::CryptFile(dir / "f", "pw").Failed());
        }
        const std::string before = ReadFile(dir / "f");
        // A line waits on standard input, which is no terminal. It must not be taken as the
        // password; the run has to end with the hint to --password-file instead.
        const clitest::Ran ran = RunVantrel({command, "f"}, dir.Path(), "typed on standard input\n");
        EXPECT_EQ(ran.Code, 2) << command;
        EXPECT_TRUE(Has(ran.Err, "--password-file")) << ran.Err;
        // The first line end is also the last character, so the message is exactly one line.
        EXPECT_EQ(ran.Err.find('\n'), ran.Err.size() - 1) << "one line: " << ran.Err;
        EXPECT_TRUE(ReadFile(dir / "f") == before) << command;
    }
}

// No option takes the password itself: every user of the machine can read a command line.
TEST(CryptCommand, APasswordIsNeverTakenFromTheCommandLine) {
    TempDir dir;
    WriteFile(dir / "f", "plain text");
    // Besides plain spellings of such an option, the list holds a second bare argument, which must
    // not pass as a password, and the shortened --pass, which must not be completed to
    // --password-file.
    const std::vector<std::vector<std::string>> cases = {
        {"encrypt", "--password", "x", "f"}, {"encrypt", "--password=x", "f"}, {"encrypt", "-p", "x", "f"},
        {"decrypt", "--password", "x", "f"}, {"encrypt", "f", "x"},           {"encrypt", "--pass", "x", "f"},
    };
    for (const auto& args : cases) {
        const clitest::Ran ran = RunVantrel(args, dir.Path());
        EXPECT_EQ(ran.Code, 2) << args[1];
        EXPECT_EQ(ran.Err.rfind("vantrel: ", 0), 0u) << ran.Err;
    }
    // Checked once after the loop: had one of the runs encrypted the file, it would no longer read
    // as plain text.
    EXPECT_EQ(ReadFile(dir / "f"), "plain text");
    const clitest::Ran help = RunVantrel({"encrypt", "--help"});
    EXPECT_EQ(help.Code, 0);
    EXPECT_TRUE(Has(help.Out, "--password-file")) << help.Out;
}

// The first line without its line end; an empty one, a missing file or the file itself refused.
TEST(CryptCommand, ThePasswordFilesFirstLineIsThePassword) {
    TempDir dir;
    WriteFile(dir / "f", "plain text");
    // The first line ends with a carriage return and a line feed; both have to go, and the second
    // line must play no part.
    WriteFile(dir / "dos key", "secret\r\nsecond line\n");
    ASSERT_EQ(RunVantrel({"encrypt", "f", "--password-file", "dos key"}, dir.Path()).Code, 0);
    // This attempt has to fail, and it must leave the file sealed, as the next line opens it with
    // the right password.
    EXPECT_TRUE(stamina::CryptFile(dir / "f", "secret\r").Failed()) << "the line end is not part of it";
    ASSERT_FALSE(stamina::CryptFile(dir / "f", "secret").Failed());
    EXPECT_EQ(ReadFile(dir / "f"), "plain text");

    WriteFile(dir / "empty first", "\nsecret\n");
    WriteFile(dir / "empty", "");
    // An empty first line is refused even though a usable line follows it. The messages begin with
    // the name of the password file, not with that of the file to encrypt.
    for (const std::string key : {"empty first", "empty", "missing"}) {
        const clitest::Ran ran = RunVantrel({"encrypt", "f", "--password-file", key}, dir.Path());
        EXPECT_EQ(ran.Code, 1) << key;
        EXPECT_EQ(ran.Err.rfind("vantrel: " + key + ": ", 0), 0u) << ran.Err;
    }
    // Written as ./f, so comparing the two names as text would not notice that they are the same
    // file.
    const clitest::Ran itself = RunVantrel({"encrypt", "f", "--password-file", "./f"}, dir.Path());
    EXPECT_EQ(itself.Code, 1) << "its password would be lost with it";
    EXPECT_EQ(ReadFile(dir / "f"), "plain text");

    // A pipe works as well (a script's process substitution): the password never touches the disk.
    const clitest::Ran piped = RunVantrel({"encrypt", "f", "--password-file", "/dev/stdin"}, dir.Path(), "piped\nnext\n");
    // Two lines were piped in. That the file opens with "piped" shows that the first line alone
    // became the password.
    ASSERT_EQ(piped.Code, 0) << piped.Err;
    EXPECT_FALSE(stamina::CryptFile(dir / "f", "piped").Failed());
    EXPECT_EQ(ReadFile(dir / "f"), "plain text");
}

TEST(CryptCommand, NamesWithADashBlanksQuotesAndWildcards) {
    TempDir dir;
    // The name starts with a dash and holds quotes, blanks and wildcard characters. After "--" it
    // has to be taken literally, neither as an option nor as a pattern.
    const std::string name = "-it's a \"b\" *?[x]";
    WriteFile(dir / name, "plain text");
    WriteFile(dir / "-key", "pw\n");
    ASSERT_EQ(RunVantrel({"encrypt", "--password-file", "-key", "--", name}, dir.Path()).Code, 0);
    EXPECT_EQ(ReadFile(dir / name).substr(0, 8), "VTRLCRY1");
    // The key file's name starts with a dash too. Encrypt got it as an argument of its own,
    // decrypt gets it joined with "=", and both forms have to take it as the option's value.
    ASSERT_EQ(RunVantrel({"decrypt", "--password-file=-key", "--", name}, dir.Path()).Code, 0);
    EXPECT_EQ(ReadFile(dir / name), "plain text");
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"-it's a \"b\" *?[x]", "-key"}));
}

TEST(CryptCommand, TheTerminalAsksTwiceForEncryptOnceForDecryptAndNeverEchoes) {
    TempDir dir;
    WriteFile(dir / "f", "plain text");
    // Two answers for two prompts: encrypt asks again, since a mistyped password could not be
    // found out later.
    const clitest::Session sealed = clitest::RunOnTerminal({"encrypt", "f"}, dir.Path(), {kPassword, kPassword});
    ASSERT_EQ(sealed.Code, 0) << sealed.Screen;
    EXPECT_TRUE(Has(sealed.Screen, "Password: ")) << sealed.Screen;
    EXPECT_TRUE(Has(sealed.Screen, "Again: ")) << sealed.Screen;
    // Looks for the beginning of the typed password in all that the terminal showed.
    EXPECT_FALSE(Has(sealed.Screen, "p\xC3\xA4ss")) << "the typing was shown: " << sealed.Screen;
    EXPECT_TRUE(sealed.EchoAfter) << "the terminal is left without echo";
    ASSERT_EQ(ReadFile(dir / "f").substr(0, 8), "VTRLCRY1");

    // One answer is enough here, as a mistyped password would merely fail to open the file. A
    // second prompt would show as "Again: " on the screen.
    const clitest::Session opened = clitest::RunOnTerminal({"decrypt", "f"}, dir.Path(), {kPassword});
    ASSERT_EQ(opened.Code, 0) << opened.Screen;
    EXPECT_FALSE(Has(opened.Screen, "Again: ")) << opened.Screen;
    EXPECT_EQ(ReadFile(dir / "f"), "plain text");
}

TEST(CryptCommand, DifferentPasswordsTypedOrCtrlCAtThePromptChangeNothing) {
    TempDir dir;
    WriteFile(dir / "f", "plain text");
    // The two answers do not match, so nothing may be encrypted with either of them.
    const clitest::Session differ = clitest::RunOnTerminal({"encrypt", "f"}, dir.Path(), {"one", "two"});
    EXPECT_EQ(differ.Code, 1) << differ.Screen;
    EXPECT_TRUE(Has(differ.Screen, "differ")) << differ.Screen;
    EXPECT_EQ(ReadFile(dir / "f"), "plain text");
    // An empty password is refused with code 1, and a single answer is all this session provides.
    const clitest::Session empty = clitest::RunOnTerminal({"encrypt", "f"}, dir.Path(), {""});
    EXPECT_EQ(empty.Code, 1) << empty.Screen;
    EXPECT_EQ(ReadFile(dir / "f"), "plain text");
    // Ctrl+C while the typing is hidden: the terminal gets its echo back.
    for (const std::vector<std::string>& answers : {std::vector<std::string>{"\x03"}, {"one", "\x03"}}) {
        // The byte 0x03 is what Ctrl+C sends. The first round sends it at the first prompt, the
        // second after "one", at the repeated prompt.
        const clitest::Session stopped = clitest::RunOnTerminal({"encrypt", "f"}, dir.Path(), answers);
        // 130 is 128 plus 2, the number of SIGINT, as shells report a command ended by it.
        EXPECT_EQ(stopped.Code, 130) << stopped.Screen;
        EXPECT_TRUE(stopped.EchoAfter) << answers.size();
        EXPECT_EQ(ReadFile(dir / "f"), "plain text");
    }
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"f"});
}

// SIGINT while the result is half-written, both ways: the file stays as it was, nothing is left.
TEST(CryptCommand, SigintMidwayLeavesTheFileAsItWas) {
    TempDir dir;
    const std::string path = dir / "big.bin";
    {
        // One block of 1 MiB written 256 times gives a file large enough to be caught half-way.
        // The block is freed at the end of this scope.
        const std::string block = testing_support::RandomBytes(1 << 20, 34);
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        for (int i = 0; i < 256; ++i) std::fwrite(block.data(), 1, block.size(), f);
        std::fclose(f);
    }
    WriteFile(dir / "key", "pw\n");
    // The interrupted encrypt leaves the file plain, so the second round has to seal it before
    // decrypt has something to work on.
    for (const char* command : {"encrypt", "decrypt"}) {
        if (std::string(command) == "decrypt") {
            ASSERT_FALSE(stamina::CryptFile(path, "pw").Failed());
        }
        // A checksum stands for the content, so 256 MiB need not be kept in memory for the
        // comparison. It is taken in each round, as sealing changes the file.
        const int64_t crc = stamina::DxFileCRC32(path).Value;
        struct stat original {};
        // The inode number is needed below, where the original must not be mistaken for the
        // growing result: at 256 MiB it would pass the 8 MiB mark at once. It is read after the
        // sealing, which may have put a new file in place.
        ASSERT_EQ(::stat(path.c_str(), &original), 0);
        const int pid = clitest::StartVantrel({command, "big.bin", "--password-file", "key"}, dir.Path());
        bool signalled = false;
        // Looks about once a millisecond and gives up after 60000 rounds, at least a minute, so a
        // run that never writes does not hang the test here.
        for (int i = 0; i < 60000 && !signalled; ++i) {
            // With more than 8 MiB of about 256 written, the result has been begun but is far from
            // complete, which is the moment the signal should hit.
            if (LargestOpenFile(pid, original.st_ino) > (8 << 20)) {
                ::kill(pid, SIGINT);
                signalled = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Waits for the end before the checks, so the folder is looked at after the program has
        // removed its own files.
        const int code = clitest::WaitFor(pid);
        ASSERT_TRUE(signalled) << command << " finished before it could be stopped";
        EXPECT_EQ(code, 130) << command;
        EXPECT_EQ(stamina::DxFileCRC32(path).Value, crc) << command;
        EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"big.bin", "key"})) << command;
    }
}

// The result does not fit beside the original: the original stays, nothing else is left.
TEST(CryptCommand, AFullDiskLeavesTheFileAsItWas) {
    // The original takes 300 KiB of the 512. The encrypted copy needs at least as much again, and
    // 600 KiB do not fit, while the original alone does.
    testing_support::SmallDisk disk(512 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs of our own";
    const std::string data = testing_support::RandomBytes(300 * 1024, 38);
    WriteFile(disk / "f", data);
    WriteFile(disk / "key", "pw\n");
    const clitest::Ran ran = RunVantrel({"encrypt", "f", "--password-file", "key"}, disk.Path());
    EXPECT_EQ(ran.Code, 1);
    // The exact message, so the run has to fail for want of space and not for another reason.
    EXPECT_EQ(ran.Err, "vantrel: f: There is not enough space on the disk.\n");
    EXPECT_TRUE(ReadFile(disk / "f") == data);
    EXPECT_EQ(FolderNames(disk.Path()), (std::vector<std::string>{"f", "key"}));
}

// ---- quicksplit ----

TEST(QuickSplitCommand, PiecesBatchFileAndScriptRebuildTheFile) {
    TempDir dir;
    // The name combines a leading dash, both kinds of quotes and a shell substitution, which the
    // script must treat as plain characters.
    const std::string name = "-it's a \"b\" $(x).tar.gz";
    // At 500000 bytes a piece this makes two full pieces and a third of 1234567 - 1000000 =
    // 234567.
    const std::string data = testing_support::RandomBytes(1234567, 35);
    WriteFile(dir / name, data);
    const clitest::Ran ran = RunVantrel({"quicksplit", "-s", "500000", "-o", "out", "--", name}, dir.Path());
    ASSERT_EQ(ran.Code, 0) << ran.Err;
    EXPECT_TRUE(ran.Err.empty()) << ran.Err;
    // Both endings go, .tar as well as .gz; the pieces and the helper files share what is left.
    const std::string base = "-it's a \"b\" $(x)";
    EXPECT_EQ(FolderNames(dir / "out"), (std::vector<std::string>{base + ".001", base + ".002", base + ".003", base + ".bat",
                                                            base + ".crc", base + ".sh"}));
    EXPECT_EQ(ReadFile(dir / ("out/" + base + ".003")).size(), 234567u);
    const std::string batch = ReadFile(dir / ("out/" + base + ".bat"));
    // This line of the batch file shows the name as it is, quotes included, while the copy and
    // echo lines below have "_" in their place.
    EXPECT_TRUE(Has(batch, "\r\n: Output file name: " + name + "   Size: 1,234,567 bytes\r\n")) << batch;
    EXPECT_TRUE(Has(batch, "\r\n: Split file names: " + base + ".001-003\r\n")) << batch;
    // The command interpreter cannot quote a quote: it does not end the name's quotes early.
    EXPECT_TRUE(Has(batch, "\r\ncopy /b \"-it's a _b_ $(x).001\" \"-it's a _b_ $(x).tar.gz\"\r\n")) << batch;
    EXPECT_TRUE(Has(batch, "\r\necho File -it's a _b_ $(x).tar.gz successfully merged.\r\n")) << batch;
    struct stat st {};
    ASSERT_EQ(::stat((dir / ("out/" + base + ".sh")).c_str(), &st), 0);
    // The script gets the owner's execute bit, so it can also be started directly.
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    // Run by its bare name from its folder, where "$0" starts with "-".
    ASSERT_EQ(testing_support::RunProgram({"sh", "--", base + ".sh"}, dir / "out"), 0);
    EXPECT_TRUE(ReadFile(dir / ("out/" + name)) == data);
    ::unlink((dir / ("out/" + name)).c_str());
    // The rebuilt file was removed, so this run has to make it again. It starts in "/", which
    // shows that the script finds the pieces beside itself and not in the current folder.
    ASSERT_EQ(testing_support::RunProgram({"sh", dir / ("out/" + base + ".sh")}, "/"), 0);
    EXPECT_TRUE(ReadFile(dir / ("out/" + name)) == data);
}

// A name is outside input: a line end in it must not give the script or the batch
// file a command line of its own, nor "&" or "%" a command in the batch file.
TEST(QuickSplitCommand, ANameCannotAddCommandsToTheScriptOrTheBatchFile) {
    TempDir dir;
    // If the line ends were copied as they are, "touch pwned" would become a line of its own. The
    // pieces are named after the part before the first dot, here just x.
    const std::string name = "x.\ntouch pwned\n & del %PATH% \r\n.bin";
    const std::string data = testing_support::RandomBytes(2500, 36);
    WriteFile(dir / name, data);
    const clitest::Ran ran = RunVantrel({"quicksplit", "-s", "1000", name}, dir.Path());
    ASSERT_EQ(ran.Code, 0) << ran.Err;
    ::unlink((dir / name).c_str());
    // Runs in the folder itself, so a file made by a stray touch would appear there as pwned.
    ASSERT_EQ(testing_support::RunProgram({"sh", dir / "x.sh"}, dir.Path()), 0);
    // The shell script has to bring back the exact name, line ends included, whereas the batch
    // file writes "_" for them.
    EXPECT_TRUE(ReadFile(dir / name) == data);
    EXPECT_FALSE(stamina::FileExists(dir / "pwned"));
    const std::string batch = ReadFile(dir / "x.bat");
    // Every line is one of the batch file's own: 13 opening lines, 3 copies, the echo.
    size_t lines = 0;
    // Goes on two characters after each hit, past the line end just counted. 2500 bytes at 1000 a
    // piece make three pieces, so the sum is 13 + 3 + 1 = 17.
    for (size_t at = batch.find("\r\n"); at != std::string::npos; at = batch.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, 17u) << batch;
    EXPECT_EQ(batch.find('\n'), batch.find("\r\n") + 1) << "no bare line end";
    // Each line end character becomes one "_", so "\r\n" gives two. Outside quotes "&" needs a
    // caret, and "%" is doubled so that PATH is not expanded.
    EXPECT_TRUE(Has(batch, "\r\necho File x._touch pwned_ ^& del %%PATH%% __.bin successfully merged.\r\n")) << batch;
    // Inside the quotes "&" stands without a caret, but "%" still has to be doubled, as quotes do
    // not stop the expansion.
    EXPECT_TRUE(Has(batch, "\r\ncopy /b \"x._touch pwned_ & del %%PATH%% __.bin\"+\"x.002\"\r\n")) << batch;
}

TEST(QuickSplitCommand, FilesItDidNotWriteAreReplacedOnlyWithForce) {
    TempDir dir;
    const std::string data = testing_support::RandomBytes(2500, 37);
    WriteFile(dir / "data.bin", data);
    // 2500 bytes at 1000 give data.001 to data.003. The second name is taken by an ordinary file
    // and the third by a link to victim.
    WriteFile(dir / "data.002", "the user's own file");
    WriteFile(dir / "victim", "precious");
    ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / "data.003").c_str()), 0);
    const clitest::Ran refused = RunVantrel({"quicksplit", "data.bin", "-s", "1000"}, dir.Path());
    EXPECT_EQ(refused.Code, 1);
    // Both names in the way are reported in one go, together with the option that would replace
    // them.
    EXPECT_TRUE(Has(refused.Err, "data.002") && Has(refused.Err, "data.003") && Has(refused.Err, "--force"))
        << refused.Err;
    EXPECT_EQ(ReadFile(dir / "data.002"), "the user's own file");
    // There is no data.001 either: the names are checked before the first piece is written, so a
    // refusal leaves no partial set.
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"data.002", "data.003", "data.bin", "victim"}));

    const clitest::Ran forced = RunVantrel({"quicksplit", "data.bin", "-s", "1000", "--force"}, dir.Path());
    ASSERT_EQ(forced.Code, 0) << forced.Err;
    EXPECT_EQ(ReadFile(dir / "victim"), "precious") << "the link was replaced, not written through";
    // The pieces joined in order are the source. The link's content cannot have got in, as
    // data.003 is now a piece itself.
    EXPECT_EQ(ReadFile(dir / "data.001") + ReadFile(dir / "data.002") + ReadFile(dir / "data.003"), data);
    // Its own pieces of that run are replaced again without --force.
    const clitest::Ran again = RunVantrel({"quicksplit", "data.bin", "-s", "1200"}, dir.Path());
    EXPECT_EQ(again.Code, 0) << again.Err;
    // The new size gives 1200 + 1200 + 100. The old third piece had 500 bytes, so 100 shows that
    // it was replaced.
    EXPECT_EQ(ReadFile(dir / "data.003").size(), 100u);
}

TEST(QuickSplitCommand, TheSourceAmongThePiecesAndAForeignScriptNameAreKept) {
    TempDir dir;
    // The base name is movie, so the first piece would be movie.001, the source itself. Even
    // --force does not allow that.
    WriteFile(dir / "movie.001", "the file being split");
    const clitest::Ran source = RunVantrel({"quicksplit", "movie.001", "-s", "5", "--force"}, dir.Path());
    EXPECT_EQ(source.Code, 1);
    EXPECT_TRUE(Has(source.Err, "over the file being split")) << source.Err;
    EXPECT_EQ(ReadFile(dir / "movie.001"), "the file being split");

    // Here the shell script's usual name is the source's own. Unlike a piece, the script can take
    // another name, so the run goes on, succeeds and says which name it used.
    WriteFile(dir / "setup.sh", "#!/bin/sh\necho installing\n");
    const clitest::Ran script = RunVantrel({"quicksplit", "setup.sh", "-s", "10"}, dir.Path());
    EXPECT_EQ(script.Code, 0) << script.Err;
    EXPECT_EQ(script.Err, "vantrel: setup.sh is kept: the shell script is named setup_2.sh\n");
    EXPECT_EQ(ReadFile(dir / "setup.sh"), "#!/bin/sh\necho installing\n");
}

// A QuickSplit that stops says which pieces are complete and that the set is not
// whole; one with fewer pieces than an earlier one names the pieces left from it.
TEST(QuickSplitCommand, AStoppedOrShorterRunSaysWhatTheSetHolds) {
    TempDir dir;
    WriteFile(dir / "f.bin", testing_support::RandomBytes(5000, 36));
    ASSERT_EQ(RunVantrel({"quicksplit", "-q", "-s", "1000", "f.bin"}, dir.Path()).Code, 0);
    // The first run made five pieces of 1000 bytes. The file now needs three, so f.004 and f.005
    // remain and would be wrong to join; the note about them comes in spite of -q.
    WriteFile(dir / "f.bin", testing_support::RandomBytes(2500, 37));
    const clitest::Ran shorter = RunVantrel({"quicksplit", "-q", "-s", "1000", "f.bin"}, dir.Path());
    EXPECT_EQ(shorter.Code, 0) << shorter.Err;
    EXPECT_EQ(shorter.Err, "vantrel: f.004 - f.005: left from a longer set, not part of this one\n");

    // 320 KiB hold at most three pieces of 100 KiB, while 1 MiB needs eleven, so the run stops
    // within the set. Where no such disk can be mounted, the checks above have already been made.
    testing_support::SmallDisk disk(320 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "no small disk of our own";
    WriteFile(dir / "big.bin", testing_support::RandomBytes(1 << 20, 38));
    const clitest::Ran full = RunVantrel({"quicksplit", "-q", "-s", "100K", "-o", disk.Path(), "big.bin"}, dir.Path());
    EXPECT_EQ(full.Code, 1);
    // The last digit is left out, so the check does not depend on exactly how many pieces fit.
    EXPECT_NE(full.Err.find("vantrel: complete pieces: big.001 - big.00"), std::string::npos) << full.Err;
    EXPECT_NE(full.Err.find("; the set is not whole: no .crc, .bat or .sh written\n"), std::string::npos) << full.Err;
}

TEST(QuickSplitCommand, SizesAndCountsOutsideTheLimits) {
    TempDir dir;
    WriteFile(dir / "f", std::string(1000, 'x'));
    // In turn: zero, a negative number, an unknown unit, nothing at all, an exponent, and a number
    // beyond 64 bits, which must not wrap round to a usable size.
    for (const std::string size : {"0", "-1", "4.7X", "", "1e3", "99999999999999999999"}) {
        const clitest::Ran ran = RunVantrel({"quicksplit", "f", "-s", size}, dir.Path());
        EXPECT_EQ(ran.Code, 2) << size;
    }
    EXPECT_EQ(RunVantrel({"quicksplit", "f"}, dir.Path()).Code, 2) << "SIZE is required";
    // Units as the split command reads them: half a KiB gives two pieces.
    const clitest::Ran units = RunVantrel({"quicksplit", "f", "-s", "0.5K"}, dir.Path());
    // K stands for 1024, so 0.5K is 512 bytes and 1000 - 512 = 488 remain for the second piece.
    EXPECT_EQ(units.Code, 0) << units.Err;
    EXPECT_EQ(ReadFile(dir / "f.001").size(), 512u);
    EXPECT_EQ(ReadFile(dir / "f.002").size(), 488u);
    // Removes the whole first set, so the listing further down shows just what the refused run
    // left behind.
    for (const std::string name : {"f.001", "f.002", "f.bat", "f.crc", "f.sh"}) std::remove((dir / name).c_str());
    // 1000 bytes at 1 byte a piece need 1000 pieces, one more than allowed. The size itself is
    // valid, so the code is 1 and not the 2 of a usage error, and no piece is begun.
    const clitest::Ran many = RunVantrel({"quicksplit", "f", "-s", "1"}, dir.Path());
    EXPECT_EQ(many.Code, 1);
    EXPECT_TRUE(Has(many.Err, "Max file splits is 999")) << many.Err;
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"f"});
    EXPECT_EQ(RunVantrel({"quicksplit", "f", "-s", "2"}, dir.Path()).Code, 0) << "500 pieces are fine";
    // A folder is no file to split: the command line is well formed, so this too ends with 1.
    const clitest::Ran folder = RunVantrel({"quicksplit", ".", "-s", "2"}, dir.Path());
    EXPECT_EQ(folder.Code, 1);
}
