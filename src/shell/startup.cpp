/*
 * Prepares the folders, files, settings and drive table the program works with, as plain functions
 * that take what they need as arguments. Work folders have to exist before the sample archives are
 * moved into them. The drive table is built from an ordered mount list and then searched by path.
 * A marker file inside Temp decides whether its contents may be removed.
 */
#include "startup.h"

#include "std_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace shell {
namespace {

// Marks a Temp folder as the program's own; only such a folder is ever emptied.
const char* const kTempMarker = ".vantrel-temp";

using platform::Std;

// A folder that exists already returns before the marker is written, so it is not claimed as the
// program's own. If the marker cannot be written, EmptyTempFolder leaves the new folder alone.
void MakeOwnTemp(const QString& temp) {
    if (QDir(temp).exists()) return;
    if (stamina::MakePath(Std(temp)).Failed()) return;
    QFile marker(temp + "/" + kTempMarker);
    if (marker.open(QIODevice::WriteOnly)) marker.write("Vantrel scratch folder: emptied at start and exit.\n");
}

}  // namespace

QStringList WorkFolderNames() { return {"History", "Unzip", "Zip", "Temp", "VTMerge", "BkupSet"}; }

void CreateWorkFolders(const QString& startupFolder) {
    for (const QString& name : WorkFolderNames()) {
        const QString folder = startupFolder + "/" + name;
        if (name == "Temp") MakeOwnTemp(folder);
        else stamina::MakePath(Std(folder));
    }
}

void EmptyTempFolder(const QString& startupFolder) {
    const QString temp = startupFolder + "/Temp";
    MakeOwnTemp(temp);
    const QString marker = temp + "/" + kTempMarker;
    if (!QFile::exists(marker)) return;
    QFile keep(marker);
    // The text is read before the deletion because the marker is deleted too. If the read fails,
    // an empty marker is written back, which still counts: only its existence is tested.
    QByteArray text;
    if (keep.open(QIODevice::ReadOnly)) text = keep.readAll();
    keep.close();
    stamina::DxKillFiles(Std(temp + "/*.*"), 1);
    // The marker went with the rest; put it back.
    QFile again(marker);
    if (again.open(QIODevice::WriteOnly)) again.write(text);
}

QString ShippedFile(const QString& startupFolder, const QString& name) {
    const QString local = startupFolder + "/" + name;
    if (QFile::exists(local)) return local;
    return InstalledFile(name);
}

QString InstalledFile(const QString& name) {
    // cleanPath folds the .. away by text alone: /usr/bin gives /usr/share/vantrel/ plus the name.
    // The result is not checked for existence.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/vantrel/" + name);
}

void PlaceSampleArchives(const QString& startupFolder) {
    const QString samples[][2] = {{"Test.zip", "Zip/Test.zip"}, {"VTMerge.zip", "VTMerge/VTMerge.zip"}};
    for (const auto& sample : samples) {
        const QString from = startupFolder + "/" + sample[0];
        if (stamina::FileExists(Std(from))) stamina::TransferFile(Std(from), Std(startupFolder + "/" + sample[1]), 0);
    }
}

namespace {

template <typename... T>
std::vector<SettingDefault> FirstStartEntries(const QString& startupFolder, const platform::Setting<T>&... s) {
    // The settings may differ in value type; expanding the pack turns each into the same struct,
    // with its default as text, in argument order.
    return {SettingDefault{s.Section, s.Key, platform::FirstStartText(s, startupFolder)}...};
}

}  // namespace

std::vector<SettingDefault> SettingsTable(const QString& startupFolder) {
    using namespace platform;
    // WriteBackSettings covers just the settings named here, so a new one must be added to this
    // list to be stored at the first start.
    return FirstStartEntries(
        startupFolder, kSplitFolder, kSplitSameFolder, kSplitOutput, kPieceSize, kSplitWarning, kSplitBaud, kCleanSlack,
        kMergeFolder, kMergeOutput, kMergeSameFolder, kMergeWarning, kRestoreDate, kSplitHistory, kMergeHistory,
        kZipHistory, kUnzipHistory, kZipSystemFiles, kZipStoreOnly, kZipLevel, kUnzipRemoveFolders, kZipFolder, kZipName,
        kZipPattern, kUnzipArchive, kUnzipFolder, kUnzipPattern, kUpdateArchive, kUpdateEntry, kUpdatePattern,
        kEncryptFile, kSearchDrives, kSearchBySize, kSearchPieces, kSearchByText, kSearchText, kSearchMatchCase,
        kSearchByPattern, kSearchByDate, kSearchInZips, kSearchPattern, kSearchPattern1, kSearchPattern2,
        kSearchZipPattern);
}

void WriteBackSettings(platform::SettingsStore& store, const QString& startupFolder) {
    for (const SettingDefault& entry : SettingsTable(startupFolder))
        store.WriteSetting(entry.Section, entry.Key, store.ReadSetting(entry.Section, entry.Key, entry.Default));
    store.Sync();
}

void BuildDriveTable(const std::vector<stamina::Volume>& volumes, const QString& home,
                     std::vector<DriveEntry>& table, QString& disketteDrive) {
    std::vector<stamina::Volume> ordered = volumes;
    const size_t listed = stamina::OrderDrives(ordered, Std(home));
    table.clear();
    disketteDrive.clear();
    // The cap applies after the ordering, so the unlisted mounts at the end are dropped first:
    // with 40 mounts of which 3 are listed, entries 0 to 2 are listed, 3 to 31 are not, and 8 are
    // left out.
    for (size_t i = 0; i < ordered.size() && table.size() < 32; ++i) {
        table.push_back({QString::fromStdString(ordered[i].Root), ordered[i].Kind, i < listed});
        if (ordered[i].Kind == '1') disketteDrive = table.back().Root;
    }
}

namespace {

// The table's drive that holds the path: the longest root it starts with.
const DriveEntry* DriveOf(const std::vector<DriveEntry>& table, const QString& path) {
    // The added slash lets a path that is itself a drive's root match a Root ending in a slash.
    // The result points into the table, so it must not be kept across a rebuild.
    const QString probe = path.endsWith('/') ? path : path + "/";
    const DriveEntry* best = nullptr;
    for (const DriveEntry& d : table)
        if (probe.startsWith(d.Root, Qt::CaseInsensitive) && (!best || d.Root.size() >= best->Root.size())) best = &d;
    return best;
}

}  // namespace

char DriveKindInTable(const std::vector<DriveEntry>& table, const QString& path) {
    const DriveEntry* drive = DriveOf(table, path);
    return drive ? drive->Kind : '2';
}

QString DriveRootInTable(const std::vector<DriveEntry>& table, const QString& path) {
    const DriveEntry* drive = DriveOf(table, path);
    return drive ? drive->Root : QString();
}

QString DisketteStatusText(const QString& root, int capacityKb) {
    const char* format = nullptr;
    switch (capacityKb) {
    case 720: format = " 720Kb)"; break;
    case 1440: format = " 1.44Mb)"; break;
    case 2880: format = " 2.88Mb)"; break;
    case 20800: format = " 20.8Mb)"; break;
    case 120000: format = " 120Mb)"; break;
    default: return {};
    }
    // For the root /mnt/fd and 1440 this gives /MNT/FD  (3.5" 1.44Mb).
    return root.toUpper() + "  (3.5\"" + format;
}

}  // namespace shell
