/*
 * Turns the archive options and entry texts into zip switches, summary lines and history lines,
 * without running zip itself. A folder entry is a path with a marker appended by FolderEntry;
 * EntryFolder and SwitchesForEntry look for that marker, so all three depend on the same two
 * constants. Switches arise in two steps: ZipSwitchText converts the options from ReadZipOptions,
 * then SwitchesForEntry sets -R to suit the entry.
 */
#include "zip_plan.h"

namespace archive {

// The slash is added only if missing, so "/data" and "/data/" give the same entry. EntryFolder
// trims the three spaces off again.
QString FolderEntry(const QString& folder, bool withSubfolders) {
    return (folder.endsWith('/') ? folder : folder + "/") + "   " + (withSubfolders ? kWithSubfolders : kDirectoryOnly);
}

// The level is carried as text without a range check; LevelSwitch later drops one outside 1 to 9.
ZipOptions ReadZipOptions(platform::SettingsStore& settings) {
    ZipOptions o;
    o.Level = QString::number(settings.Read(platform::kZipLevel));
    o.System = settings.Read(platform::kZipSystemFiles);
    o.Store = settings.Read(platform::kZipStoreOnly);
    o.NoFolders = settings.Read(platform::kZipNoFolders);
    o.Freshen = settings.Read(platform::kZipFreshen);
    return o;
}

namespace {

// "-1" to "-9", or nothing for any other level text.
QString LevelSwitch(const QString& level) {
    // Text that is no number and numbers such as 12 both end as an empty string, which callers
    // test for. The parsed value is printed, so "06" gives "-6".
    bool number = false;
    const int value = level.toInt(&number);
    return number && value >= 1 && value <= 9 ? "-" + QString::number(value) : QString();
}

}  // namespace

// "6" gives "-6 -R -S"; "0" gives "-R -S" with no leading space.
QString SingleFileSwitches(const QString& level) {
    const QString switches = LevelSwitch(level);
    return switches.isEmpty() ? "-R -S" : switches + " -R -S";
}

// Level 6 with System and Freshen gives "-6 -S -f"; no level and no options give an empty string.
// Store adds -0 beside the level switch instead of replacing it. -R is left to SwitchesForEntry
// because it depends on the entry.
QString ZipSwitchText(const ZipOptions& o) {
    QStringList parts;
    if (!LevelSwitch(o.Level).isEmpty()) parts << LevelSwitch(o.Level);
    if (o.System) parts << "-S";
    if (o.Store) parts << "-0";
    if (o.NoFolders) parts << "-D";
    if (o.Freshen) parts << "-f";
    return parts.join(' ');
}

QString SwitchesForEntry(const QString& switches, const QString& entry) {
    const bool tree = entry.contains(kWithSubfolders), alone = entry.contains(kDirectoryOnly);
    if (!tree && !alone) return switches;
    // Removing -R first prevents a double one, and simplified closes the gap: "-6 -R -S" becomes
    // "-6 -S", then "-6 -S -R" for an entry with subfolders.
    QString text = QString(switches).remove("-R").simplified();
    if (tree) text += text.isEmpty() ? "-R" : " -R";
    return text;
}

// An empty result means that the entry has no marker, which callers take as "not a folder".
QString EntryFolder(const QString& entry) {
    if (entry.contains(kWithSubfolders)) return QString(entry).remove(kWithSubfolders).trimmed();
    if (entry.contains(kDirectoryOnly)) return QString(entry).remove(kDirectoryOnly).trimmed();
    return {};
}

// An empty entry also counts as a single file, so callers must rule it out beforehand.
bool IsSingleFile(const QString& entry) { return EntryFolder(entry).isEmpty() && !entry.startsWith('\t'); }

// Drops double quotes anywhere in the text, then the outer blanks.
QString CleanPattern(const QString& pattern) { return QString(pattern).remove('"').trimmed(); }

namespace {

// The pattern, the level and the four option lines both summaries end with.
QStringList OptionLines(const QString& pattern, const ZipOptions& o) {
    // Gives five lines, or six with Store, the one option without a line for its off state.
    QStringList lines{"Include file names with pattern  ' " + pattern + " '", "Zip compression level " + o.Level};
    lines << (o.System ? "Include system and hidden files" : "Do not include system and hidden files");
    if (o.Store) lines << "Store files only, do not compress";
    lines << (o.NoFolders ? "Do not include directory entries" : "Include directory entries");
    lines << (o.Freshen ? "Update with modified files only" : "Add/update all files");
    return lines;
}

}  // namespace

// exists changes only the opening lines; the caller has to find out whether the archive is there.
QStringList ZipSummaryLines(const QString& archive, bool exists, const QStringList& entries, const QString& pattern,
                            const ZipOptions& o) {
    QStringList lines;
    if (exists) lines << "The target zip archive already exists:" << "Update the target zip archive:" << archive;
    else lines << "Build the target zip archive:" << archive;
    lines << " " << "Zip the following files and directories:" << entries;
    lines << " " << "Zip options:" << OptionLines(pattern, o);
    return lines;
}

QStringList UpdateSummaryLines(const QString& archive, const QString& entry, const QString& pattern,
                               const ZipOptions& o) {
    return QStringList{"Update zip archive:", archive, " ", "Update with the following file or directory:", entry, " ",
                       "Update options:"} +
           OptionLines(pattern, o);
}

// The values are positional, so their order must match the members of RepairTexts.
RepairTexts RepairTextsFor(bool force) {
    const QString what = force ? "force fix" : "fix";
    const QString title = force ? "Force fix zip archive" : "Fix zip archive";
    return {"Please select the zip archive to " + what,
            "Can not find zip file to " + what + ".",
            title + ":",
            title,
            "Continue the " + what + " zip archive operation",
            "Cancel the " + what + " zip archive operation",
            title + ": ",
            force ? "-FF" : "-F"};
}

QStringList RepairSummaryLines(const RepairTexts& texts, const QString& archive) {
    return {texts.FirstLine,
            archive,
            " ",
            "The fix and force fix options can be used if some",
            "portions of the zip archive are missing. They are",
            "not guaranteed to work, so you MUST make a",
            "backup of the original zip archive first.",
            " ",
            "When using the force fix option the compressed",
            "sizes given inside the damaged zip archive are",
            "not trusted and zip scans for special signatures",
            "to identify the limits between the zip archive",
            "members.",
            " ",
            "The fix option is more reliable if the zip archive",
            "is not damaged to much for example, if it has",
            "only been truncated, so try this option first.",
            " ",
            "Neither option will recover archives that have",
            "been incorrectly transferred in ascii mode",
            "instead of binary.",
            " ",
            "After the repair, some files might have a bad CRC.",
            "These files will have to be deleted from the zip",
            "archive."};
}

// Expects a leading slash, since the first character is dropped unseen: "/tmp/work/a.txt" has its
// last slash at 9 and gives "tmp/work". "/a.txt" and "a.txt" give an empty string.
QString ScratchFolderOf(const QString& filePath) {
    const qsizetype slash = filePath.lastIndexOf('/');
    return slash <= 0 ? QString() : filePath.mid(1, slash - 1);
}

// Only appends to lines, in the order the history shows them; the caller supplies the time and
// keeps the lines.
void AddZipHistory(shell::HistoryLines& lines, const QStringList& entries, const QString& targetFolder,
                   const QString& archiveName, const QDateTime& now) {
    shell::AddHistoryOpening(lines, " Vantrel - Zip file operation history file ", now);
    lines.Add(" List of files and directories to zip ");
    lines.Add(shell::kSpacer);
    for (const QString& entry : entries) lines.Add(" " + entry);
    lines.Add(shell::kSpacer);
    lines.Add(shell::HistoryLabel("Target directory", targetFolder));
    lines.Add(shell::HistoryLabel("Target file name", archiveName));
    lines.Add(shell::kSpacer);
    lines.Add(QString(59, '='));
    lines.Add(shell::kSpacer);
}

}  // namespace archive
