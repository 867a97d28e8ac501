#include "debug_log.h"

#include "run_state.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

#include <dlfcn.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

namespace corvzip {
namespace {

constexpr qint64 kLogLimit = 65000;

}  // namespace

RunState& Shared() {
    static RunState state = [] {
        RunState s;
        s.DebugFolder = LibraryFolder();
        return s;
    }();
    return state;
}

QString LibraryFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || !info.dli_fname) return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

bool DetectDebugMode() {
    RunState& state = Shared();
    if (!QFileInfo::exists(state.DebugFolder + "/Corvlnfdebug.txt")) return false;
    state.DebugMode = true;
    return true;
}

void AddDebugLine(const QString& line) {
    RunState& state = Shared();
    if (state.DebugMode) state.DebugBuffer += line + "\r\n";
}

void WriteDebugLog() {
    RunState& state = Shared();
    QFile log(state.DebugFolder + "/Corvlnfdebug.log");
    if (log.exists() && log.size() > kLogLimit) log.remove();
    if (state.DebugBuffer.size() > kLogLimit) state.DebugBuffer.clear();
    if (log.open(QIODevice::WriteOnly | QIODevice::Append)) log.write(state.DebugBuffer.toUtf8());
    state.DebugBuffer.clear();
}

QString DebugTime() { return QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat); }

QStringList DebugHeaderLines(const QString& tempDirectory) {
    QStringList lines;
    lines << "Begin of the debug information : " +
                 QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    // Linux figures in the places of the Windows ones.
    lines << "Windows Directory : /";
    lines << "System directory : " + QFileInfo(CORVZIP_ZIP_PROGRAM).path();
    lines << "Temp directory : " + tempDirectory;
    struct utsname name {};
    lines << "Windows version : " + (::uname(&name) == 0 ? QString("%1  %2 (Build %3)").arg(name.sysname, name.release,
                                                                                           name.version)
                                                         : QString());
    const QStorageInfo disk(Shared().DebugFolder);
    lines << "Space in the OCX container disk " + disk.rootPath() + " available : " +
                 QString::number(disk.bytesAvailable()) + " bytes ";
    struct sysinfo memory {};
    const qint64 total = ::sysinfo(&memory) == 0 ? static_cast<qint64>(memory.totalram) * memory.mem_unit : 0;
    lines << "Installed memory : " + QString::number(total) + " bytes";
    lines << "Processor type : " + QString(name.machine);
    lines << "";
    return lines;
}

}  // namespace corvzip
