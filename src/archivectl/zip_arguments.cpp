#include "zip_arguments.h"

#include "run_folder.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace corvzip {

QStringList SplitOptions(const QString& options) { return options.split(' ', Qt::SkipEmptyParts); }

ZipSwitches ParseZipSwitches(const QString& options) {
    ZipSwitches s;
    for (const QString& option : SplitOptions(options)) {
        if (option == "-S") s.System = true;
        else if (option == "-R") s.Recurse = true;
        else if (option == "-F") s.Fix = true;
        else if (option == "-FF") s.FixHarder = true;
        else {
            if (option == "-d") s.Delete = true;
            s.Passed << option;
        }
    }
    return s;
}

UnzipSwitches ParseUnzipSwitches(const QString& options) {
    UnzipSwitches s;
    for (const QString& option : SplitOptions(options)) {
        if (option == "-nw") s.Literal = true;
        else s.Passed << option;
    }
    return s;
}

QString LiteralMemberPattern(const QString& member) {
    QString escaped;
    for (const QChar c : member) {
        if (c == '*' || c == '?' || c == '[' || c == '\\' || (c == '-' && escaped.isEmpty())) escaped += '\\';
        escaped += c;
    }
    return escaped;
}

namespace {

void AddEncoded(QList<QByteArray>& argv, const QStringList& args) {
    for (const QString& a : args) argv << QFile::encodeName(a);
}

// Whether a found name lies in a run folder (this run's or another's beside an archive
// in the source folder): those hold no one's files.
bool InRunFolder(const QByteArray& name) {
    return name.startsWith(kRunFolderPrefix) || name.contains(QByteArray("/") + kRunFolderPrefix);
}

}  // namespace

ChildCommand FixArgv(const ZipRun& run) {
    const ZipSwitches switches = ParseZipSwitches(run.Options);
    ChildCommand command{{}, {QByteArray("y")}};
    AddEncoded(command.Argv, QStringList{CORVZIP_ZIP_PROGRAM, switches.FixHarder ? "-FF" : "-F"} << switches.Passed
                                                 << "-b" << run.RunFolder << run.Archive << "--out" << run.Result);
    return command;
}

ChildCommand ZipArgv(const ZipRun& run) {
    const ZipSwitches switches = ParseZipSwitches(run.Options);
    if (switches.Fix || switches.FixHarder) return FixArgv(run);
    const QStringList archive =
        run.ArchiveExists ? QStringList{"--out", run.Result, run.Archive} : QStringList{run.Result};
    ChildCommand command;
    AddEncoded(command.Argv, QStringList{CORVZIP_ZIP_PROGRAM} << switches.Passed << "-b" << run.RunFolder);
    // A member to delete is a literal name: never an option, never a pattern.
    if (switches.Delete) {
        AddEncoded(command.Argv, QStringList{archive} << "--" << LiteralMemberPattern(run.Files));
        return command;
    }
    // Zip reads one name a line: a name holding a line break goes on the command line
    // instead, with zip's wildcards off. With "-MM" a name zip cannot take fails the
    // run rather than being skipped with a warning.
    QList<QByteArray> multiline;
    for (const QByteArray& name : run.Names) {
        if (!InRunFolder(name)) (name.contains('\n') ? multiline : command.Input) << name;
    }
    // Given an archive to copy, zip would copy it rather than say it has nothing to do.
    const bool nothing = command.Input.isEmpty() && multiline.isEmpty();
    AddEncoded(command.Argv, QStringList{"-MM", "-nw", "-@"} << (nothing ? QStringList{run.Result} : archive));
    if (!multiline.isEmpty()) command.Argv << "--" << multiline;
    return command;
}

ChildCommand UnzipArgv(const UnzipRun& run) {
    const UnzipSwitches switches = ParseUnzipSwitches(run.Options);
    QStringList argv{CORVZIP_UNZIP_PROGRAM};
    argv << switches.Passed << run.Archive;
    if (!run.Entries.isEmpty()) argv << (switches.Literal ? LiteralMemberPattern(run.Entries) : run.Entries);
    ChildCommand command;
    AddEncoded(command.Argv, argv);
    return command;
}

bool MatchesPattern(const QString& pattern, const QString& name) {
    if (pattern.endsWith(".*") && MatchesPattern(pattern.chopped(2), name)) return true;
    qsizetype p = 0, n = 0, star = -1, resume = 0;
    while (n < name.size()) {
        // A "*" in the pattern is always a wildcard, even where the name holds a "*".
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p].toLower() == name[n].toLower())) {
            ++p;
            ++n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

namespace {

// A path below `base` (ending in "/") as the system takes it; an absolute one stays.
QByteArray Under(const QByteArray& base, const QByteArray& path) { return path.startsWith('/') ? path : base + path; }

// Adds what matches in one folder ("" for `base` itself, else ending in "/"), then
// in the folders below it when recursing. Links to folders are not followed.
void Collect(const QByteArray& base, const QByteArray& folder, const QString& namePattern, bool recurse, bool system,
             Expansion& found) {
    DIR* listing = ::opendir(Under(base, folder).constData());
    if (!listing) {
        if (!folder.isEmpty()) found.LeftOut << QFile::decodeName(folder);
        return;
    }
    QList<QByteArray> below;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") continue;
        if (!system && name.startsWith('.')) continue;
        const QByteArray path = folder + name;
        const QByteArray full = Under(base, path);
        struct stat link {}, target {};
        if (::lstat(full.constData(), &link) != 0) continue;   // gone meanwhile
        const bool resolves = ::stat(full.constData(), &target) == 0;
        if (S_ISDIR(link.st_mode)) {
            if (recurse) below << path + '/';
            continue;
        }
        if (resolves && S_ISDIR(target.st_mode)) continue;
        if (!MatchesPattern(namePattern, QFile::decodeName(name))) continue;
        if (resolves && S_ISREG(target.st_mode)) found.Names << path;
        else found.LeftOut << QFile::decodeName(path);
    }
    ::closedir(listing);
    for (const QByteArray& sub : below) Collect(base, sub, namePattern, recurse, system, found);
}

}  // namespace

Expansion ExpandPattern(const QString& folder, const QString& pattern, bool recurse, bool system) {
    Expansion found;
    const QByteArray base = QFile::encodeName(folder.endsWith('/') ? folder : folder + '/');
    const bool wild = pattern.contains('*') || pattern.contains('?');
    const QByteArray plain = QFile::encodeName(pattern);
    struct stat st {};
    if (!wild && !recurse && ::stat(Under(base, plain).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        found.Names << plain;
        return found;
    }
    const qsizetype slash = pattern.lastIndexOf('/');
    Collect(base, QFile::encodeName(pattern.left(slash + 1)), pattern.mid(slash + 1), recurse, system, found);
    std::sort(found.Names.begin(), found.Names.end());
    found.LeftOut.sort();
    return found;
}

}  // namespace corvzip
