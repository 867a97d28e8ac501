// How the control turns the host's Zip 2.2 style calls into what the system's Zip 3.0
// and UnZip 6.0 need: switches split into arguments, "-S" and "-R" taken over by the
// control's own expansion of the file pattern, the modes "-d" and "-F"/"-FF".
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvzip {

struct ZipSwitches {
    QStringList Passed;      // handed to zip unchanged
    bool Recurse = false;    // "-R": the pattern is matched in every folder below
    bool System = false;     // "-S": dot files and dot folders are taken too
    bool Delete = false;     // "-d": the file argument names members
    bool Fix = false, FixHarder = false;   // "-F", "-FF"
};

ZipSwitches ParseZipSwitches(const QString& options);

// unzip has no switch for a literal name: "-nw" (zip's "no wildcards") tells the
// control that the entry is a member name to be escaped, and goes no further.
struct UnzipSwitches {
    QStringList Passed;
    bool Literal = false;
};
UnzipSwitches ParseUnzipSwitches(const QString& options);
// A member name as a zip or unzip pattern that matches only itself: its wildcard
// characters and backslashes escaped, and a leading "-" too, so it is never an option.
// (Zip's "-nw" is no help for a member: "?" still matches any character under it.)
QString LiteralMemberPattern(const QString& member);
// The options text split on blanks.
QStringList SplitOptions(const QString& options);

// A child run spelled out: its arguments as the file system spells them (argv[0] the
// program) and the lines it reads on its standard input.
struct ChildCommand {
    QList<QByteArray> Argv;
    QList<QByteArray> Input;
};

// What one run of zip needs. Zip never replaces the archive itself: it reads the old
// one and writes the new one as `Result` in the run folder.
struct ZipRun {
    QString Options;            // the host's switch text
    QString Archive;            // absolute
    bool ArchiveExists = false;
    QString RunFolder;          // zip's work folder ("-b"), private to this run
    QString Result;             // what zip writes, in the run folder
    QString Files;              // with "-d": the member to delete, a literal name
    QList<QByteArray> Names;    // the files the pattern found, relative, as on disk
};
// The run of zip for `run`: the mend with "-F"/"-FF" (see FixArgv), else the delete
// with "-d", else the compression of `Names`.
ChildCommand ZipArgv(const ZipRun& run);
// "-F"/"-FF": zip writes the mended archive as `Result`; "-FF" asks once whether the
// archive is a single-disk one, and the answer is "y".
ChildCommand FixArgv(const ZipRun& run);

// What one run of unzip needs: entries empty for all of them.
struct UnzipRun {
    QString Options;
    QString Archive;
    QString Entries;
};
ChildCommand UnzipArgv(const UnzipRun& run);

// Whether a name matches a pattern of "*" and "?", ignoring case; "*.*" (and any
// trailing ".*") also takes names without a dot.
bool MatchesPattern(const QString& pattern, const QString& name);
// What a pattern (or plain name) names below `folder`: in its own folder,
// or in every folder below when recursing; dot files and dot folders only with
// `system`. A plain name of a file is taken as it is.
struct Expansion {
    QList<QByteArray> Names;   // the files, relative to the folder, spelled as on disk
    QStringList LeftOut;       // what zip cannot read as a file: sockets, FIFOs, devices,
                               // broken links, and folders that cannot be read
};
Expansion ExpandPattern(const QString& folder, const QString& pattern, bool recurse, bool system);

}  // namespace corvzip
