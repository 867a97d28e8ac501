#include "file_routing.h"

#include "crypt_file.h"
#include "dialogs.h"
#include "plain_set.h"
#include "recovery.h"
#include "set_names.h"
#include "stamina.h"

#include <QFile>

#include <sys/stat.h>

namespace shell {
namespace {

QString Refused(const QString& path, int code) {
    return NamingFile(path, QString::fromStdString(stamina::ErrorText(code)));
}

// The first piece of the set `path` is a piece of (a data or recovery piece of ours, a
// piece of a plain set), when there is one to open; empty for a file of no set.
QString FirstPieceOf(const std::string& path) {
    // Only a dot in the name itself starts the number.
    const size_t slash = path.rfind('/') + 1;
    const std::string base = path.substr(0, slash) + stamina::SplitBaseName(path.substr(slash));
    stamina::SplitHeader header{};
    stamina::RecoveryInfo recovery;
    if (!stamina::DxSplitHeader(path, header).Failed() || !stamina::ReadRecoveryInfo(path, recovery).Failed())
        return QString::fromStdString(stamina::FileExists(base + ".001") ? base + ".001" : path);
    stamina::PlainSet set;
    if (!stamina::IsPlainPiece(path) || stamina::FindPlainSet(path, set) == stamina::kNotAPieceSet) return {};
    // The Merge tab lists a set by its ".001", also one numbered from ".000".
    return QString::fromStdString(stamina::FileExists(base + ".001") ? base + ".001" : path);
}

}  // namespace

FileRoute RouteFor(const QString& path) {
    struct stat st {};
    // A NUL would cut the name short and name another file.
    const QByteArray native = QFile::encodeName(path);
    if (path.isEmpty() || native.contains('\0') || ::stat(native.constData(), &st) != 0)
        return {{}, Refused(path, stamina::kFileNotFound)};
    if (S_ISDIR(st.st_mode)) return {{}, Refused(path, stamina::kIsAFolder)};
    // Reading a pipe or a device to look for the mark would wait for ever.
    if (!S_ISREG(st.st_mode)) return {{}, Refused(path, stamina::kNotARegularFile)};
    // The content decides first: an encrypted piece or archive is no longer one.
    if (stamina::IsEncryptedFile(native.toStdString()).Value == 1) return {TabHost::Encrypt, {}, path};
    if (path.endsWith(".001", Qt::CaseInsensitive)) return {TabHost::Merge, {}, path};
    // Cut into pieces again, a recovery piece or a piece of a set would make pieces
    // named like the set's.
    if (const QString first = FirstPieceOf(native.toStdString()); !first.isEmpty()) return {TabHost::Merge, {}, first};
    if (path.endsWith(".zip", Qt::CaseInsensitive)) return {TabHost::Unzip, {}, path};
    return {TabHost::Split, {}, path};
}

bool OpenOnItsTab(TabHost& window, const QString& path) {
    const FileRoute route = RouteFor(path);
    if (!route.Tab) {
        window.SetStatus(route.Refusal);
        return false;
    }
    if (window.Page(*route.Tab)->TakeFile(route.Path)) return true;
    // Gone between the look and the taking.
    window.SetStatus(Refused(path, stamina::kFileNotFound));
    return false;
}

QStringList LocalFiles(const QList<QUrl>& urls) {
    QStringList files;
    for (const QUrl& url : urls)
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) files << url.toLocalFile();
    return files;
}

bool OpenFirstOf(TabHost& window, const QStringList& files) {
    if (files.isEmpty()) return false;
    if (OpenOnItsTab(window, files.front()) && files.size() > 1)
        window.SetStatus(QString("Only the first of %1 files was taken: %2").arg(files.size()).arg(files.front()));
    return true;
}

}  // namespace shell
