#include "desktop_entries.h"

#include "terminal_emulator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

#include <vector>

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

// The keys of one group of a desktop-style file ("key=value" lines), values as written.
QHash<QString, QString> ReadGroup(const QString& path, const QString& group) {
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return values;
    QTextStream in(&file);
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith('[')) {
            inGroup = line == "[" + group + "]";
        } else if (inGroup) {
            const qsizetype eq = line.indexOf('=');
            const QString key = line.left(eq).trimmed();
            if (eq > 0 && !values.contains(key)) values.insert(key, line.mid(eq + 1).trimmed());
        }
    }
    return values;
}

QString GroupValue(const QString& path, const QString& group, const QString& key) {
    return ReadGroup(path, group).value(key);
}

// A string value with the escapes of the desktop entry format undone.
QString Unescaped(const QString& value) {
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 >= value.size()) {
            text += value[i];
            continue;
        }
        const QChar next = value[++i];
        text += next == 's'   ? QChar(' ')
                : next == 'n' ? QChar('\n')
                : next == 't' ? QChar('\t')
                : next == 'r' ? QChar('\r')
                              : next;
    }
    return text;
}

bool IsTrue(const QString& value) { return value == "true" || value == "1"; }

QStringList GroupValues(const QString& path, const QString& group, const QString& key) {
    return GroupValue(path, group, key).split(';', Qt::SkipEmptyParts);
}

QString EntryPath(const QString& id) {
    if (id.isEmpty() || id.contains('/')) return {};
    for (const QString& folder : ApplicationFolders()) {
        // Ids with dashes may stand for sub folders ("kde-foo.desktop" in kde/foo.desktop).
        for (QString candidate = folder + "/" + id;;) {
            if (QFileInfo(candidate).isFile()) return candidate;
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

// An Exec word with the file for %f and %u, also inside a longer argument
// ("--file=%f"), other field codes dropped; %% is a percent sign. `placed` tells
// whether the file went in.
QString ExpandedWord(const QString& word, const QString& file, const QString& url, bool& placed) {
    QString arg;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (word[i] != '%' || i + 1 >= word.size()) {
            arg += word[i];
            continue;
        }
        const QChar code = word[++i];
        if (code == '%') arg += '%';
        else if (code == 'f' || code == 'F' || code == 'u' || code == 'U') {
            arg += code.toLower() == 'f' ? file : url;
            placed = true;
        }
    }
    return arg;
}

struct Word {
    QString Text;
    bool Quoted = false;   // some of it was in double quotes
};

// A command line split into words: blanks separate them, double quotes keep them
// together, and a backslash in quotes takes the next " ` $ or \ as it is.
std::vector<Word> SplitWords(const QString& command) {
    std::vector<Word> words;
    Word current;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command[i];
        if (quoted && c == '\\' && i + 1 < command.size() && QString("\"`$\\").contains(command[i + 1])) {
            current.Text += command[++i];
        } else if (c == '"') {
            quoted = !quoted;
            any = current.Quoted = true;
        } else if (!quoted && c.isSpace()) {
            if (any || !current.Text.isEmpty()) words.push_back(current);
            current = {};
            any = false;
        } else {
            current.Text += c;
        }
    }
    if (any || !current.Text.isEmpty()) words.push_back(current);
    return words;
}

}  // namespace

QStringList ApplicationsFor(const QString& mimeType) {
    QStringList found, removed;
    auto add = [&](const QStringList& ids) {
        for (const QString& id : ids)
            if (!found.contains(id) && !removed.contains(id) && !FindDesktopEntry(id).Id.isEmpty()) found << id;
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

QStringList RunnableApplicationsFor(const QString& mimeType) {
    QStringList ids = ApplicationsFor(mimeType);
    if (TerminalCommand().isEmpty()) ids.removeIf([](const QString& id) { return FindDesktopEntry(id).Terminal; });
    return ids;
}

QString DefaultApplication(const QString& mimeType) {
    const QStringList ids = RunnableApplicationsFor(mimeType);
    return ids.isEmpty() ? QString() : ids.front();
}

DesktopEntry FindDesktopEntry(const QString& id) {
    const QString path = EntryPath(id);
    if (path.isEmpty()) return {};
    const QHash<QString, QString> keys = ReadGroup(path, "Desktop Entry");
    // A hidden entry counts as deleted; TryExec names a program that must be installed.
    if (IsTrue(keys.value("Hidden")) || keys.value("Type", "Application") != "Application") return {};
    const QString tryExec = Unescaped(keys.value("TryExec"));
    if (!tryExec.isEmpty() && QStandardPaths::findExecutable(tryExec).isEmpty()) return {};
    DesktopEntry entry;
    entry.Id = id;
    entry.Name = Unescaped(keys.value("Name"));
    if (entry.Name.isEmpty()) entry.Name = id;
    entry.Exec = Unescaped(keys.value("Exec"));
    entry.Icon = Unescaped(keys.value("Icon"));
    entry.Path = path;
    entry.Terminal = IsTrue(keys.value("Terminal"));
    return entry;
}

QStringList SplitCommand(const QString& command) {
    QStringList args;
    for (const Word& w : SplitWords(command)) args << w.Text;
    return args;
}

QStringList ExecArguments(const DesktopEntry& entry, const QString& file) {
    // An absolute name cannot be taken for an option, whatever its first character.
    const QString path = QFileInfo(file).absoluteFilePath();
    const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    QStringList args;
    bool placed = false;
    for (const auto& [word, quoted] : SplitWords(entry.Exec)) {
        if (word == "%i") {
            if (!entry.Icon.isEmpty()) args << "--icon" << entry.Icon;
            continue;
        }
        if (word == "%c" || word == "%k") {
            args << (word == "%c" ? entry.Name : entry.Path);
            continue;
        }
        // No file inside a quoted argument: that may be a command line for a shell
        // (sh -c "vi %f"), where a name could turn into commands. It goes last instead.
        bool ignored = false;
        const QString arg = quoted ? ExpandedWord(word, {}, {}, ignored) : ExpandedWord(word, path, url, placed);
        if (quoted || !arg.isEmpty()) args << arg;   // "" is an argument; a dropped code is none
    }
    if (!placed && !args.isEmpty()) args << path;
    return args;
}

}  // namespace platform
