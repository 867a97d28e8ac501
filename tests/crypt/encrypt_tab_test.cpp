/*
 * Drives the encryption tab of a main window through its widgets and judges it by the file on
 * disk, the CRC label, the peek text, the recent lists and the settings file. A fixture gives each
 * test a fresh folder, a configuration inside it and a window already on that tab with a plain
 * file filled in. One button, cmdEncrypt, both encrypts a plain file and decrypts an encrypted
 * one, so what a click does depends on the state the clicks before it left the file in. Error
 * messages gather in the scripted dialogs, so a test that provokes several either clears that list
 * in between or expects them all.
 */
#include "crc_text.h"
#include "failure_print.h"
#include "crypt_file.h"
#include "vantrel_main_window.h"
#include "modal.h"
#include "own_config.h"
#include "qt_print.h"
#include "run_watch.h"
#include "scripted_dialogs.h"
#include "main_window.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <sys/stat.h>

using namespace testing_support;

namespace {

class EncryptTabWindow : public ::testing::Test {
protected:
    // The configuration and start folder are set up before the window opens; Ini() later reads the
    // settings file from below that same config folder.
    void SetUp() override {
        original = RandomBytes(5000, 8) + "The quick brown fox jumps over the lazy dog, twice over.";
        WriteFile(dir / "secret.doc", original);
        own = std::make_unique<OwnConfigAndFolder>(Q(dir / "config"), Q(dir / "start"));
        MainWindow main = OpenMainWindow(true);
        // The window is moved into the fixture because the local struct ends with SetUp.
        window = std::move(main.Window);
        dialogs = main.Dialogs;
        window->findChild<QTabWidget*>("SSTab1")->setCurrentIndex(shell::frmVantrel::Encrypt);
        Field("txtEncryptFile")->setText(Q(dir / "secret.doc"));
    }
    // The window goes first, while its configuration and folder are still in place; the files in
    // dir go last, with the fixture.
    void TearDown() override {
        window.reset();
        own.reset();
    }
    // These are Qt object names, and findChild gives null for an unknown one, so a widget renamed
    // in the form must be renamed in the tests too.
    QLineEdit* Field(const char* name) { return window->findChild<QLineEdit*>(name); }
    // The checks after a click rely on its work being finished when click() returns; a disabled
    // button would ignore the call.
    void Click(const char* name) { window->findChild<QPushButton*>(name)->click(); }
    QString Crc() { return window->findChild<QLabel*>("Lab26")->text(); }
    QString Peek() { return window->findChild<QPlainTextEdit*>("txtPeek")->toPlainText(); }
    QString Ini() { return Q(ReadFile(dir / "config/VTRLCFG/VTRLCFG.ini")); }

    TempDir dir;
    std::string original;
    std::unique_ptr<OwnConfigAndFolder> own;
    std::unique_ptr<shell::frmVantrel> window;
    ScriptedDialogs* dialogs = nullptr;
};

}  // namespace

TEST_F(EncryptTabWindow, EncryptThenDecryptRestoresTheFileAndItsCrc) {
    Click("cmdViewEncrypt");
    const QString crc = Crc();
    EXPECT_EQ(crc, platform::GetCrc32Text(Q(dir / "secret.doc")));
    // The peek has 479 bytes, 16 to a row: 29 full rows and one of 15 make 30. A text widget gives
    // its lines back parted by a plain line feed.
    EXPECT_EQ(Peek().split('\n').size(), 30);

    Field("txtPassword")->setText("correct horse");
    Field("txtPassword2")->setText("correct horse");
    Click("cmdEncrypt");
    EXPECT_TRUE(dialogs->Errors.isEmpty()) << dialogs->Errors.join(", ").toStdString();
    EXPECT_NE(Crc(), crc);
    const std::string locked = ReadFile(dir / "secret.doc");
    // Windows of 16 bytes start at 0, 7, 14 and so on, so a run of 22 plain bytes left anywhere in
    // the file would contain a whole window and be found.
    for (size_t at = 0; at + 16 <= original.size(); at += 7)
        ASSERT_EQ(locked.find(original.substr(at, 16)), std::string::npos) << "plain text at " << at;

    // A wrong password leaves the encrypted file as it is.
    Field("txtPassword")->setText("wrong horse");
    // The file is encrypted now, so the same button tries to decrypt, and the repeated password is
    // not needed.
    Click("cmdEncrypt");
    // An assertion, because the next line reads the first entry.
    ASSERT_EQ(dialogs->Errors.size(), 1);
    EXPECT_FALSE(dialogs->Errors[0].isEmpty());
    EXPECT_EQ(ReadFile(dir / "secret.doc"), locked);
    EXPECT_EQ(Peek(), "") << "the peek stays empty after a failure";

    Field("txtPassword")->setText("correct horse");
    Click("cmdEncrypt");
    EXPECT_EQ(ReadFile(dir / "secret.doc"), original);
    EXPECT_EQ(Crc(), crc);

    // Several runs later, no password anywhere in the settings file.
    for (const char* secret : {"correct horse", "wrong horse"}) EXPECT_FALSE(Ini().contains(secret)) << secret;
    // Shows that the settings file was really written and read; on an empty text the two checks
    // for passwords would pass as well.
    EXPECT_TRUE(Ini().contains("secret.doc"));
}

// The error window tells the real reason a file was left as it was, not the text of a
// later call that went well.
TEST_F(EncryptTabWindow, AFailureShowsItsOwnReason) {
    // Fills both fields, since a plain file needs the password twice, and returns a copy of the
    // messages of this one run.
    const auto start = [&](const QString& password) {
        dialogs->Errors.clear();
        Field("txtPassword")->setText(password);
        Field("txtPassword2")->setText(password);
        Click("cmdEncrypt");
        return dialogs->Errors;
    };
    ASSERT_EQ(::chmod((dir / "secret.doc").c_str(), 0444), 0);
    EXPECT_EQ(start("pw"), QStringList{"The file is read-only or belongs to another user: it was left as it is."});
    EXPECT_EQ(ReadFile(dir / "secret.doc"), original);
    // Writable again, so that the next start can encrypt; the one after it then meets an encrypted
    // file and a wrong password.
    ASSERT_EQ(::chmod((dir / "secret.doc").c_str(), 0644), 0);
    ASSERT_EQ(start("right"), QStringList{});
    const std::string sealed = ReadFile(dir / "secret.doc");
    EXPECT_EQ(start("wrong"), QStringList{"Wrong password or damaged file: the file was left as it is."});
    EXPECT_EQ(ReadFile(dir / "secret.doc"), sealed);
}

TEST_F(EncryptTabWindow, EmptyPasswordChangesNothingAndListsNothing) {
    // SetUp fills in the file only, so both password fields are still empty here.
    Click("cmdEncrypt");
    EXPECT_EQ(dialogs->Errors, QStringList{"Please enter encryption password"});
    EXPECT_EQ(ReadFile(dir / "secret.doc"), original);
    const QStringList passwords = (*window->Context().Recent)["FileP"].Entries();
    // The recent list may hold empty entries, so the entries are checked and not the length of the
    // list.
    for (const QString& p : passwords) EXPECT_TRUE(p.isEmpty());
    EXPECT_FALSE((*window->Context().Recent)["FileC"].Entries().contains(Q(dir / "secret.doc")));

    Field("txtEncryptFile")->setText(Q(dir / "none.doc"));
    dialogs->Errors.clear();
    Click("cmdViewEncrypt");
    Click("cmdEncrypt");
    Click("cmdEncryptSplit");
    // One message for each of the three clicks: view, start and split all refuse a missing file.
    EXPECT_EQ(dialogs->Errors, (QStringList{"File not found", "File not found", "File not found"}));
}

TEST_F(EncryptTabWindow, PasswordsAreListedOnceAndOnlyInMemory) {
    // The first round encrypts and the second decrypts with the same password, which leaves the
    // file as it began.
    for (int i = 0; i < 2; ++i) {
        Field("txtPassword")->setText("pw one");
        Field("txtPassword2")->setText("pw one");   // asked for the encryption only
        Click("cmdEncrypt");
    }
    const QStringList passwords = (*window->Context().Recent)["FileP"].Entries();
    EXPECT_EQ(passwords[0], "pw one");
    EXPECT_EQ(passwords.count("pw one"), 1) << "used twice, listed once";
    EXPECT_EQ(ReadFile(dir / "secret.doc"), original) << "encrypted and decrypted again";
    EXPECT_FALSE(Ini().contains("pw one"));
    // Not even the name of the password list reaches the settings file.
    EXPECT_FALSE(Ini().contains("FileP"));
}

TEST_F(EncryptTabWindow, HandOversFromTheZipTabAndToTheSplitTab) {
    WriteFile(dir / "a.zip", "not really a zip, only a file");
    // Leaves the encryption tab, so that the index checked below proves the menu action switched
    // back to it.
    window->findChild<QTabWidget*>("SSTab1")->setCurrentIndex(shell::frmVantrel::Zip);
    Field("txtZipPath")->setText(Q(dir.Path()));
    Field("txtZipName")->setText("a.zip");
    // The action is found by its visible text; if that text changes, nothing is triggered and the
    // checks below fail.
    for (QAction* a : window->findChild<QWidget*>("tabZip")->findChildren<QAction*>())
        if (a->text() == "Select file for encryption") a->trigger();
    EXPECT_EQ(window->findChild<QTabWidget*>("SSTab1")->currentIndex(), shell::frmVantrel::Encrypt);
    EXPECT_EQ(Field("txtEncryptFile")->text(), Q(dir / "a.zip"));
    // The handover also sums the file; no view button was clicked.
    EXPECT_EQ(Crc(), platform::GetCrc32Text(Q(dir / "a.zip")));

    Click("cmdEncryptSplit");
    EXPECT_EQ(window->findChild<QTabWidget*>("SSTab1")->currentIndex(), shell::frmVantrel::Split);
    // The split tab shows the name without its folder.
    EXPECT_EQ(Field("txtName")->text(), "a.zip");
}

TEST_F(EncryptTabWindow, BrowseShowsThePeekAndListsTheFile) {
    // The scripted answer must be in place before the click that opens the file dialog.
    dialogs->Chosen = {Q(dir / "secret.doc")};
    Click("cmdBrowseEncrypt");
    EXPECT_EQ(dialogs->Opened, QStringList{"Vantrel - Browse for files to encrypt or decrypt. All Files (*.*)|*.*"});
    EXPECT_FALSE(Peek().isEmpty());
    EXPECT_EQ((*window->Context().Recent)["FileC"].Entries()[0], Q(dir / "secret.doc"));
    EXPECT_TRUE(Ini().contains("Encrypt=" + Q(dir / "secret.doc")));
}

TEST_F(EncryptTabWindow, CancelledSumOfABigFileLeavesNoCrc) {
    // The size is worked out in 64 bits, because 4 << 30 is 4294967296, too large for a 32-bit
    // int. The file must be this big for the sum to last until it can be cancelled.
    ASSERT_TRUE(WriteSparseFile(dir / "big.iso", RandomBytes(1 << 20, 6), int64_t{4} << 30));
    Field("txtEncryptFile")->setText(Q(dir / "big.iso"));
    EXPECT_TRUE(CancelSumDuring([&] { Click("cmdViewEncrypt"); })) << "no progress window during the sum";
    EXPECT_FALSE(PieceProgressShowing()) << "the progress window stays after Cancel";
    EXPECT_EQ(Crc(), "");
    EXPECT_FALSE(Peek().isEmpty()) << "the peek does not wait for the sum";
    EXPECT_EQ(dialogs->Errors, QStringList{});
}

TEST_F(EncryptTabWindow, TheRepeatedPasswordShowsOnlyWhenStartEncrypts) {
    // isVisibleTo asks whether the field would show once the window does, so the answer does not
    // depend on the window itself being on screen.
    auto shown = [&] { return Field("txtPassword2")->isVisibleTo(window.get()); };
    EXPECT_TRUE(shown()) << "a plain file";
    Field("txtPassword")->setText("pw");
    Field("txtPassword2")->setText("pw");
    Click("cmdEncrypt");
    ASSERT_EQ(dialogs->Errors, QStringList{});
    EXPECT_FALSE(shown()) << "the file is encrypted now";
    EXPECT_EQ(Field("txtPassword2")->text(), "");
    WriteFile(dir / "plain.txt", "plain");
    Field("txtEncryptFile")->setText(Q(dir / "plain.txt"));
    // Setting the path is enough: the field follows the state of the file named, without a click.
    EXPECT_TRUE(shown());
    Field("txtEncryptFile")->setText(Q(dir / "secret.doc"));
    EXPECT_FALSE(shown());
    // Decrypting asks once.
    Click("cmdEncrypt");
    // txtPassword still holds "pw" from the encryption, so this click could decrypt with the
    // repeated field hidden and empty.
    EXPECT_EQ(dialogs->Errors, QStringList{});
    EXPECT_EQ(ReadFile(dir / "secret.doc"), original);
    EXPECT_TRUE(shown());
}

TEST_F(EncryptTabWindow, PasswordsThatDoNotMatchChangeNothing) {
    Field("txtPassword")->setText("correct horse");
    // A missing letter, a trailing space and a different case all count as mismatches, so nothing
    // is trimmed or folded. An empty repeat has a message of its own.
    const struct {
        const char* Repeated;
        const char* Error;
    } cases[] = {{"correct hose", "The passwords do not match"},
                 {"correct horse ", "The passwords do not match"},
                 {"Correct horse", "The passwords do not match"},
                 {"", "Please repeat the password"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Repeated);
        dialogs->Errors.clear();
        Field("txtPassword2")->setText(c.Repeated);
        Click("cmdEncrypt");
        EXPECT_EQ(dialogs->Errors, QStringList{c.Error});
        EXPECT_TRUE(ReadFile(dir / "secret.doc") == original) << "the file is as it was";
        EXPECT_EQ(Field("txtPassword2")->text(), "") << "typed again after a mismatch";
        // A password that was refused is not offered in the recent list either.
        EXPECT_FALSE((*window->Context().Recent)["FileP"].Entries().contains("correct horse"));
    }
    dialogs->Errors.clear();
    // Only the repeat is typed again; the first field has kept its text through all the refusals.
    Field("txtPassword2")->setText("correct horse");
    Click("cmdEncrypt");
    EXPECT_EQ(dialogs->Errors, QStringList{});
    EXPECT_EQ(stamina::IsEncryptedFile(dir / "secret.doc").Value, 1);
    // Decrypts with the engine directly, not through the window, which proves that the file was
    // locked with exactly the password typed.
    EXPECT_FALSE(stamina::CryptFile(dir / "secret.doc", "correct horse", stamina::CryptDirection::Decrypt, {}).Failed());
    EXPECT_TRUE(ReadFile(dir / "secret.doc") == original);
}
