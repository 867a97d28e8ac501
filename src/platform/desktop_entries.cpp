#include "desktop_entries.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

namespace platform {
namespace {

QStringList EnvironmentFolders(const char* name, const QString& fallback) {
    QStringList folders;
    for (const QString& f : qEnvironmentVariable(name, fallback).split(':', Qt::SkipEmptyParts)) folders << f;
    return folders;
}

// The folders holding desktop entries, most important first.
QStringList ApplicationFolders() {
    QStringList folders;
    folders << QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications";
    for (const QString& f : EnvironmentFolders("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) folders << f + "/applications";
    return folders;
}

// The mimeapps.list files in the order they are consulted.
QStringList MimeAppsLists() {
    QStringList lists;
    lists << QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/mimeapps.list";
    for (const QString& f : EnvironmentFolders("XDG_CONFIG_DIRS", "/etc/xdg")) lists << f + "/mimeapps.list";
    for (const QString& f : ApplicationFolders()) lists << f + "/mimeapps.list" << f + "/defaults.list";
    return lists;
}

// A value of one group of a desktop-style file ("key=value" lines); null when absent.
QString GroupValue(const QString& path, const QString& group, const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream in(&file);
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith('[')) {
            inGroup = line == "[" + group + "]";
        } else if (inGroup) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0 && line.left(eq).trimmed() == key) return line.mid(eq + 1).trimmed();
        }
    }
    return {};
}

QStringList GroupValues(const QString& path, const QString& group, const QString& key) {
    return GroupValue(path, group, key).split(';', Qt::SkipEmptyParts);
}

QString EntryPath(const QString& id) {
    for (const QString& folder : ApplicationFolders()) {
        // Ids with dashes may stand for sub folders ("kde-foo.desktop" in kde/foo.desktop).
        for (QString candidate = folder + "/" + id;;) {
            if (QFile::exists(candidate)) return candidate;
            const qsizetype dash = candidate.indexOf('-', folder.size() + 1);
            if (dash < 0) break;
            candidate[dash] = '/';
        }
    }
    return {};
}

QStringList MimeTypeAndParents(const QString& mimeType) {
    static const QMimeDatabase mimes;
    QStringList types = {mimeType};
    const QMimeType type = mimes.mimeTypeForName(mimeType);
    if (type.isValid()) types << type.allAncestors();
    return types;
}

}  // namespace

QStringList ApplicationsFor(const QString& mimeType) {
    QStringList found, removed;
    auto add = [&](const QStringList& ids) {
        for (const QString& id : ids)
            if (!found.contains(id) && !removed.contains(id) && !EntryPath(id).isEmpty()) found << id;
    };
    for (const QString& type : MimeTypeAndParents(mimeType)) {
        for (const QString& list : MimeAppsLists()) {
            removed << GroupValues(list, "Removed Associations", type);
            add(GroupValues(list, "Default Applications", type));
        }
        for (const QString& list : MimeAppsLists()) add(GroupValues(list, "Added Associations", type));
        for (const QString& folder : ApplicationFolders()) add(GroupValues(folder + "/mimeinfo.cache", "MIME Cache", type));
    }
    return found;
}

QString DefaultApplication(const QString& mimeType) {
    const QStringList apps = ApplicationsFor(mimeType);
    return apps.isEmpty() ? QString() : apps.front();
}

DesktopEntry FindDesktopEntry(const QString& id) {
    const QString path = EntryPath(id);
    if (path.isEmpty()) return {};
    DesktopEntry result{id, GroupValue(path, "Desktop Entry", "Name"), GroupValue(path, "Desktop Entry", "Exec")};
    if (result.Name.isEmpty()) result.Name = id;
    return result;
}

QStringList SplitCommand(const QString& command) {
    QStringList args;
    QString current;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command[i];
        if (quoted && c == '\\' && i + 1 < command.size() && QString("\"`$\\").contains(command[i + 1])) {
            current += command[++i];
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && c.isSpace()) {
            if (any || !current.isEmpty()) args << current;
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (any || !current.isEmpty()) args << current;
    return args;
}

QStringList ExecArguments(const QString& exec, const QString& file) {
    QStringList args;
    bool placed = false;
    for (const QString& word : SplitCommand(exec)) {
        if (word == "%f" || word == "%F" || word == "%u" || word == "%U") {
            args << (word.endsWith('u', Qt::CaseInsensitive) ? QUrl::fromLocalFile(file).toString() : file);
            placed = true;
            continue;
        }
        QString arg;
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (word[i] != '%' || i + 1 >= word.size()) {
                arg += word[i];
            } else if (word[i + 1] == '%') {
                arg += '%';
                ++i;
            } else {
                ++i;   // %i %c %k and the deprecated codes: nothing to put here
            }
        }
        if (!arg.isEmpty()) args << arg;
    }
    if (!placed && !args.isEmpty()) args << file;
    return args;
}

}  // namespace platform
