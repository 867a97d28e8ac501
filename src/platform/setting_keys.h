// Every setting the program stores, each declared once. Keys, sections and stored
// texts are those of the users' existing files: never rename one.
#pragma once

#include "setting_types.h"

namespace platform {

inline constexpr const char* kSettingsSection = "Settings";
inline constexpr const char* kHistorySection = "History";

// The main window's place and size in twips, "x,y,width,height".
inline constexpr Setting<QString> kMainPlacement{kSettingsSection, "frmVantrel", ""};

// Split tab.
// The file panels open on the home folder the first time, where the user's files are.
inline constexpr Setting<Path> kSplitFolder{kSettingsSection, "Path", {Anchor::Startup, "/Zip/"}, {Anchor::Home, "/"}};
inline constexpr Setting<bool> kSplitSameFolder{kSettingsSection, "Same", true};
inline constexpr Setting<Path> kSplitOutput{kSettingsSection, "Output", {}, {Anchor::Home, "/"}};
inline constexpr Setting<int64_t> kPieceSize{kSettingsSection, "Size", 1457664};
inline constexpr Setting<bool> kSplitWarning{kSettingsSection, "FWarning", false};
inline constexpr Setting<int> kSplitBaud{kSettingsSection, "Output4LL", 1};
inline constexpr Setting<bool> kCleanSlack{kSettingsSection, "Clean", true};
inline constexpr Setting<int> kRecoveryPieces{kSettingsSection, "Recovery", 0};
// QuickSplit: a missing target or size reads as the file's own.
inline constexpr Setting<QString> kQuickTarget{kSettingsSection, "Output4X", ""};
inline constexpr Setting<QString> kQuickSize{kSettingsSection, "Output4Z", ""};
inline constexpr Setting<int> kQuickBaud{kSettingsSection, "Output4L", 1};

// Merge tab.
inline constexpr Setting<Path> kMergeFolder{kSettingsSection, "PathM", {Anchor::Startup, "/Zip/"}, {Anchor::Home, "/"}};
inline constexpr Setting<Path> kMergeOutput{kSettingsSection, "OutputM", {Anchor::Startup, "/Zip/"}};
inline constexpr Setting<bool> kMergeSameFolder{kSettingsSection, "SameM", false};
inline constexpr Setting<bool> kMergeWarning{kSettingsSection, "Warning", true};
inline constexpr Setting<bool> kRestoreDate{kSettingsSection, "DateTime", true};

// Which runs write a history file.
inline constexpr Setting<bool> kSplitHistory{kSettingsSection, "Sok", false};
inline constexpr Setting<bool> kMergeHistory{kSettingsSection, "Mok", false};
inline constexpr Setting<bool> kZipHistory{kSettingsSection, "Zok", false};
inline constexpr Setting<bool> kUnzipHistory{kSettingsSection, "Uok", false};

// Zip and unzip options.
inline constexpr Setting<bool> kZipSystemFiles{kSettingsSection, "ZipO3", true};
inline constexpr Setting<bool> kZipStoreOnly{kSettingsSection, "ZipO4", false};
inline constexpr Setting<int> kZipLevel{kSettingsSection, "ZipO6", 6};
inline constexpr Setting<bool> kZipNoFolders{kSettingsSection, "Zip50", false};
inline constexpr Setting<bool> kZipFreshen{kSettingsSection, "Zip51", false};
inline constexpr Setting<bool> kUnzipRemoveFolders{kSettingsSection, "Remove", false};
inline constexpr Setting<bool> kUnzipFreshen{kSettingsSection, "Zip52", false};
inline constexpr Setting<bool> kUnzipNeverOverwrite{kSettingsSection, "Zip53", false};

// Archive tabs. The sample archive is what a first start offers.
inline constexpr Path kSampleArchive{Anchor::Startup, "/Zip/Test.Zip"};
inline constexpr Setting<Path> kZipFolder{kSettingsSection, "ZipPath", {Anchor::Startup, "/Zip/"}};
inline constexpr Setting<QString> kZipName{kSettingsSection, "ZipName", "Test.Zip"};
inline constexpr Setting<QString> kZipPattern{kSettingsSection, "PatZ", "*.*"};
inline constexpr Setting<Path> kUnzipArchive{kSettingsSection, "UnzipName", {}, kSampleArchive};
inline constexpr Setting<Path> kUnzipFolder{kSettingsSection, "UnzipPath", {Anchor::Startup, "/Unzip/"}};
inline constexpr Setting<QString> kUnzipPattern{kSettingsSection, "PatU", "*.*"};
inline constexpr Setting<Path> kUpdateArchive{kSettingsSection, "Rzip", {}, kSampleArchive};
inline constexpr Setting<Path> kUpdateEntry{kSettingsSection, "Rpath", {}, kSampleArchive};
inline constexpr Setting<QString> kUpdatePattern{kSettingsSection, "Rpat", "*.*"};
inline constexpr Setting<Path> kEncryptFile{kSettingsSection, "Encrypt", {}, kSampleArchive};

// Search tab: every drive, or the chosen drive lines joined by ",".
inline constexpr const char* kAllDrives = "All";
inline constexpr Setting<QString> kSearchDrives{kSettingsSection, "SelDrives", kAllDrives};
inline constexpr Setting<bool> kSearchBySize{kSettingsSection, "Option5", true};
inline constexpr Setting<bool> kSearchPieces{kSettingsSection, "Option6", false};
// Other tools' plain piece sets: a box of our own, outside the first start's table.
inline constexpr Setting<bool> kSearchPlainSets{kSettingsSection, "Option67", false};
inline constexpr Setting<bool> kSearchByText{kSettingsSection, "Option7", false};
inline constexpr Setting<QString> kSearchText{kSettingsSection, "Option8", "Enter text to find"};
inline constexpr Setting<bool> kSearchMatchCase{kSettingsSection, "Option7T", false};
inline constexpr Setting<bool> kSearchByPattern{kSettingsSection, "SSOption8", false};
inline constexpr Setting<bool> kSearchByDate{kSettingsSection, "SSOption9", false};
inline constexpr Setting<bool> kSearchInZips{kSettingsSection, "FindPatZ", false};
inline constexpr Setting<QString> kSearchPattern{kSettingsSection, "FindPat", "*.*"};
inline constexpr Setting<QString> kSearchPattern1{kSettingsSection, "FindPat1", "*.*"};
inline constexpr Setting<QString> kSearchPattern2{kSettingsSection, "FindPat2", "*.*"};
inline constexpr Setting<QString> kSearchZipPattern{kSettingsSection, "FindPatZZ", "*.*"};

// Slot 1.. of a recent-entry list: the list's prefix and the slot number.
inline SlotKey RecentSlotKey(const QString& prefix, int slot) {
    return {kSettingsSection, prefix + QString::number(slot)};
}

// Slot 1.. of the history-file index.
inline SlotKey HistorySlotKey(int slot) { return {kHistorySection, "File" + QString::number(slot)}; }

}  // namespace platform
