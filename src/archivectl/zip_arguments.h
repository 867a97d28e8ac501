// How the control turns the host's Zip 2.2 style calls into what the system's Zip 3.0
// and UnZip 6.0 need: switches split into arguments, "-S" and "-R" taken over by the
// control's own expansion of the file pattern, the modes "-d" and "-F"/"-FF".
#pragma once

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
// The options text split on blanks.
QStringList SplitOptions(const QString& options);

// Whether a name matches a pattern of "*" and "?", ignoring case; "*.*" (and any
// trailing ".*") also takes names without a dot.
bool MatchesPattern(const QString& pattern, const QString& name);
// The files a pattern (or plain name) names below the current folder, as relative
// paths: in its own folder, or in every folder below when recursing; dot files only
// with `system`. A plain name that exists is taken as it is.
QStringList ExpandPattern(const QString& pattern, bool recurse, bool system);

}  // namespace corvzip
