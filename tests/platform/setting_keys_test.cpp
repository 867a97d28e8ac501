/*
 * Runs typed setting keys through real ini files to fix how a value is stored, what a missing,
 * unreadable or malformed one reads as, and where first-start values differ from defaults. A test
 * either opens a store on the fixture's path and writes to it, or has StoreWith put ready text on
 * disk before the store opens. Written values are synced and then read through a second store on
 * the same path, so the checks cover what reached the file and not just what the first object
 * remembers.
 */
#include "settings.h"
#include "test_files.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace platform;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// GoogleTest builds a new fixture object for each test, so each one starts with its own temporary
// folder and no ini file.
class SettingKeys : public ::testing::Test {
protected:
    std::string IniPath() const { return dir / "config/VTRLCFG/VTRLCFG.ini"; }
    // A store with exactly this file text, as a user's file on disk.
    std::unique_ptr<SettingsStore> StoreWith(const std::string& text) {
        // A new temporary folder lacks these subfolders, and they have to exist before the file is
        // written.
        QDir().mkpath(QString::fromStdString(dir / "config/VTRLCFG"));
        WriteFile(IniPath(), text);
        return std::make_unique<SettingsStore>(QString::fromStdString(IniPath()));
    }
    // The file's lines, trailing blanks gone.
    QStringList IniLines() const {
        // Skipping empty parts also removes blank lines between sections, leaving just headers and
        // entries to search.
        return QString::fromStdString(ReadFile(IniPath())).split('\n', Qt::SkipEmptyParts);
    }

    TempDir dir;
    // Stands for the program's startup folder, on which some path defaults are built:
    // kMergeFolder, for example, falls back on /opt/start/Zip/.
    const QString startup = "/opt/start";
};

}  // namespace

// Each type lands in the file as the text the program has always stored.
TEST_F(SettingKeys, WritesLandAsTodaysStoredText) {
    {
        // The config folder has not been created at this point, so the test also shows that
        // writing through a store makes the missing folders.
        SettingsStore store(QString::fromStdString(IniPath()));
        // 4700000000 is above the 32-bit limit of 4294967295, so a narrower type anywhere on the
        // way would change the value.
        store.Write(kPieceSize, int64_t{4700000000});
        store.Write(kCleanSlack, false);
        store.Write(kSplitSameFolder, true);
        store.Write(kZipLevel, 9);
        store.Write(kZipName, QString("Backup.Zip"));
        store.Write(kSplitOutput, QString("/media/stick/"));
        // The slot number is joined to the key name: slot 3 becomes File3 under History, and slot
        // 10 of FileK becomes FileK10 under Settings.
        store.Write(HistorySlotKey(3), "H0802234847S.TXT");
        store.Write(RecentSlotKey("FileK", 10), "1512");
        // The commas are why this value is expected in quotes in the file; without them it would
        // read back as a list.
        store.Write(kMainPlacement, QString("1200,900,7875,6400"));
        store.Sync();
    }
    const QStringList lines = IniLines();
    // Each line with the section header above it.
    const std::pair<const char*, const char*> expected[] = {
        {"[History]", "File3=H0802234847S.TXT"}, {"[Settings]", "Size=4700000000"}, {"[Settings]", "Clean=0"},
        {"[Settings]", "Same=1"}, {"[Settings]", "ZipO6=9"}, {"[Settings]", "ZipName=Backup.Zip"},
        {"[Settings]", "Output=/media/stick/"}, {"[Settings]", "FileK10=1512"},
        {"[Settings]", "frmVantrel=\"1200,900,7875,6400\""}};
    for (const auto& [section, line] : expected) {
        // Matches the whole line, then walks up to the nearest line that starts with a bracket.
        // That header is the section the entry belongs to, so a right key in the wrong section
        // still fails.
        qsizetype at = lines.indexOf(line);
        ASSERT_GE(at, 0) << line << " in " << lines.join('|').toStdString();
        while (at >= 0 && !lines[at].startsWith('[')) --at;
        // An index of -1 here means the walk ran off the top without meeting a header.
        ASSERT_GE(at, 0) << line;
        EXPECT_EQ(lines[at], section) << line;
    }

    SettingsStore again(QString::fromStdString(IniPath()));
    EXPECT_EQ(again.Read(kPieceSize), 4700000000);
    EXPECT_FALSE(again.Read(kCleanSlack));
    EXPECT_TRUE(again.Read(kSplitSameFolder));
    EXPECT_EQ(again.Read(kZipLevel), 9);
    EXPECT_EQ(again.Read(kZipName), "Backup.Zip");
    // The startup folder is passed in, but a stored value wins over any default built from it.
    EXPECT_EQ(again.Read(kSplitOutput, startup), "/media/stick/");
    EXPECT_EQ(again.Read(HistorySlotKey(3)), "H0802234847S.TXT");
    EXPECT_EQ(again.Read(RecentSlotKey("FileK", 10)), "1512");
    EXPECT_EQ(again.Read(kMainPlacement), "1200,900,7875,6400");
}

// A user's existing file reads the same through the table.
TEST_F(SettingKeys, AnExistingFileReadsThroughTheTable) {
    // The History value holds raw tabs and SelDrives a run of spaces; both have to come back
    // unchanged.
    auto store = StoreWith("[Settings]\nSize=2000000\nSame=0\nClean=1\nOutput4LL=3\nPathM=/srv/pieces/\n"
                           "SelDrives=/media/a/    (A)\nfrmVantrel=\"1500,900,7875,6405\"\n"
                           "[History]\nFile1=H1.TXT\tmovie.mkv\tnotes\n");
    EXPECT_EQ(store->Read(kPieceSize), 2000000);
    // ReadText returns the stored characters, while Read converts them to the key's type.
    EXPECT_EQ(store->ReadText(kPieceSize), "2000000");
    EXPECT_FALSE(store->Read(kSplitSameFolder));
    EXPECT_TRUE(store->Read(kCleanSlack));
    EXPECT_EQ(store->Read(kSplitBaud), 3);
    EXPECT_EQ(store->Read(kMergeFolder, startup), "/srv/pieces/");
    EXPECT_EQ(store->Read(kSearchDrives), "/media/a/    (A)");
    EXPECT_EQ(store->Read(kMainPlacement), "1500,900,7875,6405");
    EXPECT_EQ(store->Read(HistorySlotKey(1)), "H1.TXT\tmovie.mkv\tnotes");
}

// Missing keys and files that cannot be read give the table's defaults.
TEST_F(SettingKeys, MissingOrUnreadableValuesGiveTheDefaults) {
    // The explicit length of 24 keeps the two NUL bytes at the end of the garbage text, which
    // would otherwise be cut off. In the last two texts the keys are present, but their values
    // parse as a list or an encoded variant instead of plain text, and these count as missing.
    for (const std::string& text : {std::string(), std::string("[Settings]\nOther=1\n"),
                                    std::string("\x01\xff\xfe garbage [[[ = ]]]\n\0\0", 24),
                                    std::string("[Settings]\nSize=@Variant(\\0\\0\\0\\x7f\\0\\0)\nZipO6=a, b\n"),
                                    std::string("[Settings]\nSize=a, b, c\nSok=1, 1\nPathM=x, y\n")}) {
        SCOPED_TRACE(text);
        // The store lives for one round only, so it is gone before the next text replaces the file
        // at the same path.
        auto store = StoreWith(text);
        EXPECT_EQ(store->Read(kPieceSize), 1457664);
        EXPECT_EQ(store->ReadText(kPieceSize), "1457664");
        EXPECT_EQ(store->Read(kZipLevel), 6);
        EXPECT_EQ(store->Read(kSplitBaud), 1);
        EXPECT_TRUE(store->Read(kCleanSlack));
        EXPECT_FALSE(store->Read(kSplitHistory));
        EXPECT_EQ(store->Read(kZipName), "Test.Zip");
        EXPECT_EQ(store->Read(kSearchText), "Enter text to find");
        EXPECT_EQ(store->Read(kMergeFolder, startup), "/opt/start/Zip/");
        EXPECT_EQ(store->Read(kUnzipFolder, startup), "/opt/start/Unzip/");
        EXPECT_EQ(store->Read(kSplitOutput, startup), "") << "the home folder is a first-start value only";
        EXPECT_EQ(store->Read(kUnzipArchive, startup), "");
        EXPECT_EQ(store->Read(HistorySlotKey(2)), "");
        EXPECT_EQ(store->Read(RecentSlotKey("File", 1)), "");
        // This key takes its fallback from the caller, because the right value depends on the file
        // at hand.
        EXPECT_EQ(store->ReadText(kQuickSize, "1512"), "1512") << "QuickSplit falls back on the file's own size";
    }
}

// Values a hand-edited or older file may hold read as the program always made of
// them: a number that does not parse is 0, a switch is on only for "1".
TEST_F(SettingKeys, MalformedValuesReadAsBefore) {
    // A key that is present but empty counts as stored, so its default is not used: ZipO6= reads
    // as 0 here, where a missing key reads as 6.
    auto store = StoreWith("[Settings]\nSize=abc\nZipO6=\nOutput4LL=7\nClean=\nSame=True\nSok=yes\nMok=0\n"
                           "Zok=1\nZipName=\nPatU=\nOutput=\n");
    EXPECT_EQ(store->Read(kPieceSize), 0);
    EXPECT_EQ(store->ReadText(kPieceSize), "abc") << "the size field shows what is stored";
    EXPECT_EQ(store->Read(kZipLevel), 0);
    EXPECT_EQ(store->Read(kSplitBaud), 7);
    EXPECT_FALSE(store->Read(kCleanSlack)) << "an empty switch is off, not its default";
    EXPECT_FALSE(store->Read(kSplitSameFolder));
    EXPECT_FALSE(store->Read(kSplitHistory));
    EXPECT_FALSE(store->Read(kMergeHistory));
    EXPECT_TRUE(store->Read(kZipHistory));
    EXPECT_EQ(store->Read(kZipName), "") << "an empty text stays empty";
    EXPECT_EQ(store->Read(kUnzipPattern), "");
    EXPECT_EQ(store->Read(kSplitOutput, startup), "");
}

// Fields keep the text the user typed, even one that is not a number.
TEST_F(SettingKeys, FieldTextIsStoredAsTyped) {
    auto store = StoreWith("");
    // The number read must match what toLongLong makes of the text: "1e6" gives 0, since it
    // accepts whole integers only, and "-1" stays negative.
    for (const QString& typed : {QString(""), QString("1e6"), QString(" 1512"), QString("-1")}) {
        store->WriteText(kPieceSize, typed);
        // The first store stays open through the loop, so the text has to be flushed before
        // another store reads the file.
        store->Sync();
        SettingsStore again(QString::fromStdString(IniPath()));
        EXPECT_EQ(again.ReadText(kPieceSize), typed);
        EXPECT_EQ(again.Read(kPieceSize), typed.toLongLong());
    }
}

TEST(SettingTable, FirstStartValuesDifferOnlyWhereDeclared) {
    // No store or file is needed from here on: both functions work out their text from the key and
    // this folder.
    const QString sf = "/opt/start";
    EXPECT_EQ(FirstStartText(kPieceSize, sf), "1457664");
    EXPECT_EQ(FirstStartText(kSplitSameFolder, sf), "1");
    EXPECT_EQ(FirstStartText(kSplitWarning, sf), "0");
    EXPECT_EQ(FirstStartText(kSplitFolder, sf), QDir::homePath() + "/");
    EXPECT_EQ(FirstStartText(kMergeFolder, sf), QDir::homePath() + "/");
    EXPECT_EQ(DefaultText(kSplitFolder, sf), "/opt/start/Zip/") << "only the first start differs";
    EXPECT_EQ(FirstStartText(kSplitOutput, sf), QDir::homePath() + "/");
    // These four paths read as empty when missing, yet a first start fills in a sample archive
    // under the startup folder.
    for (const Setting<platform::Path>* s : {&kUnzipArchive, &kUpdateArchive, &kUpdateEntry, &kEncryptFile}) {
        EXPECT_EQ(FirstStartText(*s, sf), "/opt/start/Zip/Test.Zip") << s->Key;
        EXPECT_EQ(DefaultText(*s, sf), "") << s->Key;
    }
}

// Texts the ini format treats specially come back as they went in, never as a list
// (which would read as missing) or cut at a quote.
TEST_F(SettingKeys, AwkwardTextsRoundTrip) {
    // Characters with a meaning in ini text: a comma separates list items, a semicolon starts a
    // comment, a backslash starts an escape, a leading @ marks an encoded value, and outer blanks
    // are trimmed unless quoted. The last text checks that a long value is not cut.
    const QString texts[] = {"/media/a,b/",        "-rf *.* [x]?",       "say \"hi\"; x=1",
                             "two\nlines",         "tab\there",          QString::fromUtf8("caf\xc3\xa9/\xe2\x82\xac/"),
                             "back\\slash\\",      " padded ",           "@Variant(\\0)",
                             QString(255, 'n')};
    for (const QString& text : texts) {
        {
            SettingsStore store(QString::fromStdString(IniPath()));
            // The same text goes through a path key, a plain text key and a numbered slot, so all
            // three kinds must escape it alike.
            store.Write(kSplitOutput, text);
            store.Write(kSearchText, text);
            store.Write(RecentSlotKey("FileA", 1), text);
            store.Sync();
        }
        SettingsStore again(QString::fromStdString(IniPath()));
        EXPECT_EQ(again.Read(kSplitOutput, startup), text) << text.toStdString();
        EXPECT_EQ(again.Read(kSearchText), text) << text.toStdString();
        EXPECT_EQ(again.Read(RecentSlotKey("FileA", 1)), text) << text.toStdString();
    }
}
