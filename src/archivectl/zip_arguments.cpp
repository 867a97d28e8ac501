#include "zip_arguments.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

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

bool MatchesPattern(const QString& pattern, const QString& name) {
    if (pattern.endsWith(".*") && MatchesPattern(pattern.chopped(2), name)) return true;
    qsizetype p = 0, n = 0, star = -1, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p].toLower() == name[n].toLower())) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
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

QStringList ExpandPattern(const QString& pattern, bool recurse, bool system) {
    const bool wild = pattern.contains('*') || pattern.contains('?');
    if (!wild && !recurse && QFileInfo(pattern).isFile()) return {pattern};
    const qsizetype slash = pattern.lastIndexOf('/');
    const QString base = slash < 0 ? QString() : pattern.left(slash + 1);
    const QString namePattern = pattern.mid(slash + 1);
    QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot;
    if (system) filters |= QDir::Hidden | QDir::System;
    QStringList names;
    const QDir from(base.isEmpty() ? "." : base);
    QDirIterator it(from.path(), filters, recurse ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!MatchesPattern(namePattern, info.fileName())) continue;
        const QString below = from.relativeFilePath(info.filePath());
        // Without "-S" nothing inside a dot folder either; zip reads one name a line.
        if (!system && (below.startsWith('.') || below.contains("/."))) continue;
        if (below.contains('\n')) continue;
        names << base + below;
    }
    names.sort();
    return names;
}

}  // namespace corvzip
