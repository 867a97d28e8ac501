/*
 * Holds the process-wide run state and the debug log built on it. Lines gather in a buffer in that
 * state and reach the file when WriteDebugLog is called, which appends and then empties the
 * buffer. DetectDebugMode switches the logging on when it finds a marker file, and that also
 * decides the log's folder. One mutex guards the buffer, since more than one thread adds lines.
 */
#include "debug_log.h"

#include "run_state.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

#include <mutex>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace corvzip {
namespace {

// Applied both to the file's size in bytes and to the buffer's length in characters.
constexpr qint64 kLogLimit = 65000;

// A run's worker and the host's thread both add lines.
std::mutex& LogLock() {
    // Not recursive: code that holds it must not call AddDebugLine or WriteDebugLog.
    static std::mutex lock;
    return lock;
}

// The user's own folder for the marker and the log: the library's folder is not
// writable once installed.
QString StateFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value is to be ignored, as for every XDG base folder.
    if (state.isEmpty() || !QDir::isAbsolutePath(state)) state = QDir::homePath() + "/.local/state";
    return state + "/vantrel";
}

}  // namespace

RunState& Shared() {
    static RunState state;
    // A static initializer runs once, even with several threads calling, so later calls do not
    // undo the folder DetectDebugMode chose. It must use `state` directly: calling Shared() in
    // here would re-enter its own initialization.
    static const bool placed = [] {
        state.DebugFolder = LibraryFolder();
        return true;
    }();
    (void)placed;
    return state;
}

QString LibraryFolder() {
    Dl_info info{};
    // Looks up which loaded binary contains this very function, which gives the library's path
    // rather than the host program's when it is a shared library.
    if (::dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || !info.dli_fname) return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

bool DetectDebugMode() {
    RunState& state = Shared();
    // The list holds copies, so changing DebugFolder inside the loop is harmless. The library's
    // folder comes first, and a missing marker does not switch off a mode already on.
    for (const QString& folder : {state.DebugFolder, StateFolder()}) {
        if (!QFileInfo::exists(folder + "/Corvlnfdebug.txt")) continue;
        // The log goes beside the marker that was found.
        state.DebugFolder = folder;
        state.DebugMode = true;
        return true;
    }
    return false;
}

void AddDebugLine(const QString& line) {
    RunState& state = Shared();
    const std::lock_guard hold(LogLock());
    if (state.DebugMode) state.DebugBuffer += line + "\r\n";
}

void WriteDebugLog() {
    RunState& state = Shared();
    const std::lock_guard hold(LogLock());
    const QByteArray path = QFile::encodeName(state.DebugFolder + "/Corvlnfdebug.log");
    struct stat old {};
    // lstat() looks at the entry itself, so a link is not followed. A log of exactly 65000 bytes
    // is kept; one byte more and it is deleted, and the open below starts a new one.
    if (::lstat(path.constData(), &old) == 0 && S_ISREG(old.st_mode) && old.st_size > kLogLimit)
        ::unlink(path.constData());
    if (state.DebugBuffer.size() > kLogLimit) state.DebugBuffer.clear();
    // Never through a link planted under the log's name.
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        QFile log;
        // On success `log` owns the descriptor and closes it; only after a failed open is it
        // closed by hand.
        if (log.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle))
            log.write(state.DebugBuffer.toUtf8());
        else
            ::close(fd);
    }
    // Emptied even when the file could not be opened, so an unwritable folder does not let the
    // buffer grow.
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
    // Zeroed, so that the processor line below is simply empty when uname() fails.
    struct utsname name {};
    lines << "Windows version : " + (::uname(&name) == 0 ? QString("%1  %2 (Build %3)").arg(name.sysname, name.release,
                                                                                           name.version)
                                                         : QString());
    const QStorageInfo disk(LibraryFolder());
    lines << "Space in the OCX container disk " + disk.rootPath() + " available : " +
                 QString::number(disk.bytesAvailable()) + " bytes ";
    struct sysinfo memory {};
    // totalram counts units of mem_unit bytes: 2,000,000 units of 4096 make 8,192,000,000 bytes.
    // The cast comes before the multiplication, because such a product does not fit in 32 bits.
    const qint64 total = ::sysinfo(&memory) == 0 ? static_cast<qint64>(memory.totalram) * memory.mem_unit : 0;
    lines << "Installed memory : " + QString::number(total) + " bytes";
    lines << "Processor type : " + QString(name.machine);
    lines << "";
    return lines;
}

}  // namespace corvzip
