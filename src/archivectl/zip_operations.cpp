// ZipCompress, ZipUncompress and GetZipInfo.
#include "aside.h"
#include "child_runner.h"
#include "corvzip.h"
#include "corvzip_internals.h"
#include "debug_log.h"
#include "destinations.h"
#include "error_codes.h"
#include "run_folder.h"
#include "run_state.h"
#include "zip_arguments.h"
#include "zip_listing.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QTextStream>

#include <algorithm>
#include <optional>

#include <unistd.h>

using namespace corvzip;

namespace {

constexpr int kFixTimeoutMs = 300000;
const QString kRemovableLine =
    "This version of the OCX will not write directly to removable%1 disks , please use Filecopy or another method to "
    "insert the compressed or decompressed files to remote or removable disks , we change it to avoid some known bugs "
    "that occur when the OCX try to write directly to this kind of disks , we hope to insert a secure method to format "
    ", verify  and create multiples volumes in removable disks as soon as possible ";

// A failure that interrupts an operation: it ends through the refusal path with its
// number and description in SystemErrorCode.
struct Interrupted {
    int Number;
    QString Description;
};

QString WithSlash(const QString& folder) { return folder.endsWith('/') ? folder : folder + "/"; }

void Log(const QString& line) { AddDebugLine(line); }

void RaiseProgress(CorvZip& control, int position) { emit control.Progress(position); }

// The folder a child runs in, as the system resolves it ("..", links), ending in "/";
// the host's current folder never changes.
QString ChildFolder(const QString& folder) {
    const QFileInfo info(folder);
    const QString resolved = info.canonicalFilePath();
    // Empty when the folder went meanwhile: never the root instead.
    if (!info.isDir() || resolved.isEmpty() || ::access(QFile::encodeName(resolved).constData(), X_OK) != 0)
        throw Interrupted{76, "Path not found: " + folder};
    return WithSlash(resolved);
}

// Copies `from` to a new file `to` a block at a time; false when it failed or a Cancel
// came (then `cancelled`), with `to` removed.
bool CopyUnlessCancelled(const QString& from, const QString& to, bool& cancelled) {
    constexpr qint64 kBlock = qint64{1} << 20;
    QFile in(from), out(to);
    bool copied = in.open(QIODevice::ReadOnly) && out.open(QIODevice::NewOnly | QIODevice::WriteOnly);
    QByteArray block(kBlock, Qt::Uninitialized);
    while (copied && !in.atEnd()) {
        if (Shared().CancelRequested.exchange(false)) {
            cancelled = true;
            copied = false;
            break;
        }
        const qint64 got = in.read(block.data(), kBlock);
        copied = got > 0 && out.write(block.constData(), got) == got;
    }
    copied = copied && out.flush();
    out.close();
    if (!copied) QFile::remove(to);
    return copied;
}

// A Cancel pressed after the child ended, while its result waits to be put in place:
// the result is dropped as a cancelled child's is.
int UnlessCancelled(int code) { return code == 0 && Shared().CancelRequested.exchange(false) ? kStillActive : code; }

// The private folder of a call's run: made and removed away from the host's thread,
// and kept until the call has told its end (the host cleans zip's files in it then).
class AsideRunFolder {
public:
    AsideRunFolder() = default;
    AsideRunFolder(const AsideRunFolder&) = delete;
    AsideRunFolder& operator=(const AsideRunFolder&) = delete;
    ~AsideRunFolder() {
        if (run_) WaitAside([this] { run_.reset(); });
    }
    // On the worker.
    PrivateRunFolder& Make(const QString& parent, const QString& archive) { return run_.emplace(parent, archive); }

private:
    std::optional<PrivateRunFolder> run_;
};

// `blanks` after "UNC path": the compression's destination line has one, the others two.
QString SpaceLine(const char* which, const QString& path, bool network, int blanks = 2) {
    if (network) return QString("The %1 drive is a UNC path").arg(which) + QString(blanks, ' ');
    return QString("The %1 drive have %2 bytes of space available  ")
        .arg(which)
        .arg(QStorageInfo(QFileInfo(path).absolutePath()).bytesAvailable());
}

// Names for zip's standard input, in a file of the run's private folder.
class NamesFile {
public:
    NamesFile(const QList<QByteArray>& names, const QString& folder) : file_(folder + "/namesXXXXXX.lst") {
        if (!file_.open()) throw Interrupted{75, "Path/File access error: " + file_.fileName()};
        for (const QByteArray& name : names) file_.write(name + '\n');
        file_.flush();
    }
    QString Path() const { return file_.fileName(); }

private:
    QTemporaryFile file_;
};

// A file that holds members: anything but an archive that is only its end record.
bool HoldsMembers(const QString& archive) {
    QFile file(archive);
    return !file.open(QIODevice::ReadOnly) || file.read(4) != QByteArray("PK\x05\x06", 4);
}

// What a child that failed said on its standard error, for the failure text.
using ChildWord = QStringList;

// Runs a child in `workFolder` with its input lines in a file of `runFolder`, or
// /dev/null when it has none.
int RunCommand(const ChildCommand& command, const QString& runFolder, const QString& workFolder, ChildWord& said,
               int timeoutMs = 0) {
    std::optional<NamesFile> input;
    if (!command.Input.isEmpty()) input.emplace(command.Input, runFolder);
    const int code =
        RunInfoZipBytes(command.Argv, input ? input->Path() : QString(), timeoutMs, &said, workFolder);
    if (code == 0) said.clear();   // warnings of a clean run explain no later failure
    return code;
}

// The mended archive replaces the old one only after a clean run that kept something,
// unless the old one held nothing either.
int FixArchive(const ZipRun& arguments, PrivateRunFolder& run, const QString& folder, ChildWord& said) {
    int code = UnlessCancelled(RunCommand(FixArgv(arguments), run.Path(), folder, said, kFixTimeoutMs));
    if (code == 0 && !HoldsMembers(run.Result()) && HoldsMembers(arguments.Archive)) {
        Log("Nothing could be recovered , the archive is left as it was");
        code = 3;
    }
    return run.Commit(code);
}

// One run of zip in `folder` for one file argument; only a clean run's result is put
// in place. What the pattern met but zip cannot read as a file is added to `leftOut`.
int RunZip(const QString& options, const QString& archive, const QString& folder, const QString& files,
           PrivateRunFolder& run, QStringList& leftOut, ChildWord& said) {
    const ZipSwitches switches = ParseZipSwitches(options);
    ZipRun arguments{options, archive, QFileInfo::exists(archive), run.Path(), run.Result(), files, {}};
    if (switches.Fix || switches.FixHarder) return FixArchive(arguments, run, folder, said);
    if (!switches.Delete) {
        const Expansion found = ExpandPattern(folder, files, switches.Recurse, switches.System);
        // Named in full: a run may go through several folders.
        for (const QString& name : found.LeftOut) leftOut << QDir(folder).absoluteFilePath(name);
        arguments.Names = found.Names;
    }
    return run.Commit(UnlessCancelled(RunCommand(ZipArgv(arguments), run.Path(), folder, said)));
}

// The runs of zip of one call, on the worker: one for the file argument, or one per
// line of the list file, each line's folder taken from the one before.
int RunZipCall(const QString& options, const QString& archive, const QString& source, const QString& files,
               const QString& listFile, PrivateRunFolder& run, QStringList& leftOut, ChildWord& said) {
    QString folder = ChildFolder(source);
    if (listFile.isEmpty()) return RunZip(options, archive, folder, files, run, leftOut, said);
    QFile list(listFile);
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) throw Interrupted{53, "File not found: " + listFile};
    QTextStream lines(&list);
    int code = 0;
    while (!lines.atEnd()) {
        QString line = lines.readLine().trimmed();
        if (line.isEmpty()) continue;
        const qsizetype slash = line.lastIndexOf('/');
        if (slash >= 0) {
            const QString to = line.left(slash + 1);
            folder = ChildFolder(QDir::isAbsolutePath(to) ? to : folder + to);
            line = line.mid(slash + 1);
        }
        code = RunZip(options, archive, folder, line, run, leftOut, said);
        if (code == kStillActive) break;   // cancelled, or out of time: the lines after it are not run
    }
    return code;
}

// The end of a call whose program ran: its exit code (with what the program said when
// it failed), 100, Finished. A code without a text of its own reads
// as a cancel to the host, and stays so.
bool Complete(CorvZip& control, int code, const QStringList& lines, const ChildWord& said) {
    const bool failed = code != 0 && HasErrorcodeText(code);
    CorvZipInternals::RaiseErrorcode(control, code, failed ? said.join(" ") : QString());
    CorvZipInternals::StopProgress(control, 100);
    emit control.Finished();
    for (const QString& line : lines) Log(line);
    WriteDebugLog();
    CorvZipInternals::RaiseSystemErrorCode(control, 0, kVerdictNormal);
    // A Cancel pressed during this call ends with it, not with the next one.
    Shared().CancelRequested = false;
    Shared().Busy = false;
    return true;
}

// A call a check refused, or that a failure interrupted.
bool Refuse(CorvZip& control, const QString& initial, const QString& restoredLine, const Interrupted* failure,
            const QString& failureLine) {
    Shared().CancelRequested = false;
    Shared().Busy = false;
    CorvZipInternals::StopProgress(control, 0);
    if (!restoredLine.isEmpty()) {
        Log(restoredLine + initial);
        WriteDebugLog();
    }
    if (failure) {
        CorvZipInternals::RaiseSystemErrorCode(control, failure->Number, failure->Description);
        Log(failureLine + QString::number(failure->Number) + " : " + failure->Description);
        Log("");
        WriteDebugLog();
    } else {
        CorvZipInternals::RaiseSystemErrorCode(control, 0, kVerdictArguments);
    }
    return false;
}

}  // namespace

bool CorvZip::ZipCompress(const QString& PathOfTheFilesToCompress, const QString& FilesToCompress,
                          const QString& DestinationDir, const QString& DestinationFile, const QString& Options) {
    QString listFile;
    // A member to delete may hold a "?" of its own: only files name a list file.
    if (FilesToCompress.contains('?') && !ParseZipSwitches(Options).Delete) {
        listFile = WithSlash(PathOfTheFilesToCompress) + FilesToCompress.mid(1);
        if (!QFileInfo(listFile).isFile()) {
            // Refused before anything was taken: the busy flag and the folder stay.
            CorvZipInternals::RaiseErrorcode(*this, 35);
            RaiseProgress(*this, 0);
            CorvZipInternals::RaiseSystemErrorCode(*this, 0, kVerdictArguments);
            return false;
        }
    }
    const QString source = WithSlash(PathOfTheFilesToCompress), destination = WithSlash(DestinationDir);
    const bool sourceNetwork = DriveTypeOf(source) == 4, destinationNetwork = DriveTypeOf(destination) == 4;
    const QString initial = QDir::currentPath();
    if (CorvZipInternals::BusyCheck()) {
        QApplication::beep();
        return false;
    }
    Shared().Busy = true;
    const QString restored = "Initial Dir restored in the compression routine after an error occur : ";
    auto refuse = [&](int code) {
        if (code) CorvZipInternals::RaiseErrorcode(*this, code);
        return Refuse(*this, initial, restored, nullptr, {});
    };
    try {
        CorvZipInternals::AddDebugHeaderOnce(*this);
        Log("");
        Log("Starting Compression " + DebugTime());
        Log("Path of the files to compress : " + source);
        Log("FilesToCompress : " + FilesToCompress);
        Log("Destination dir : " + destination);
        Log("Destination file : " + DestinationFile);
        Log("Options used in the compression : " + Options);
        Log("Initial Dir : " + initial);
        WriteDebugLog();
        Log("Compressing " + DebugTime());
        Log("You are trying to compress files from a " + DriveTypeName(source) + " to a " + DriveTypeName(destination));
        Log(SpaceLine("source", source, sourceNetwork));
        Log(SpaceLine("destination", destination, destinationNetwork, 1));
        WriteDebugLog();
        if (!IsAcceptedDestination(destination)) {
            Log(kRemovableLine.arg(""));
            WriteDebugLog();
            return refuse(28);
        }
        RaiseProgress(*this, 0);
        if (!QFileInfo(source).isDir()) return refuse(19);
        if (FilesToCompress.isEmpty()) return refuse(20);
        if (DestinationFile.isEmpty()) return refuse(27);
        Log("The arguments passed to the compression are valid : " + DebugTime());
        WriteDebugLog();
        CorvZipInternals::StartProgress(*this);
        if (!QFileInfo(destination).isDir()) {
            if (!MakeFolderChain(destination)) return refuse(21);
            emit CreatingDir();
        }
        if (!CorvZipInternals::InstallInfoZip(*this, CORVZIP_ZIP_PROGRAM, CORVZIP_UNZIP_PROGRAM)) return refuse(0);
        const QString archive = QFileInfo(destination.chopped(1) + "/" + DestinationFile).absoluteFilePath();
        Log("Directory used in the compression : " + source);
        WriteDebugLog();
        int code = 0;
        QStringList leftOut;
        ChildWord said;
        AsideRunFolder aside;
        WaitAside([&] {
            // A network destination is handled like a local one: the run folder is beside
            // the archive there too.
            PrivateRunFolder& run = aside.Make(QFileInfo(archive).absolutePath(), archive);
            if (run.Path().isEmpty()) throw Interrupted{75, "Path/File access error: " + destination};
            code = RunZipCall(Options, archive, source, FilesToCompress, listFile, run, leftOut, said);
        });
        if (!leftOut.isEmpty()) emit FilesLeftOut(leftOut);
        if (code == -1) return refuse(22);
        return Complete(*this, code,
                        {"Initial Dir restored : " + initial, "Finish of the compression routine " + DebugTime(), ""},
                        said);
    } catch (const Interrupted& failure) {
        return Refuse(*this, initial, restored, &failure, "Error in the compression routine : ");
    }
}

bool CorvZip::ZipUncompress(const QString& ZipFileToUncompress, const QString& ZipEntriesToUncompress,
                            const QString& DestinationDir, const QString& Options) {
    const bool sourceNetwork = DriveTypeOf(ZipFileToUncompress) == 4;
    const QString destination = WithSlash(DestinationDir);
    const bool destinationNetwork = DriveTypeOf(destination) == 4;
    if (CorvZipInternals::BusyCheck()) {
        QApplication::beep();
        return false;
    }
    Shared().Busy = true;
    const QString initial = QDir::currentPath();
    auto refuse = [&](int code) {
        if (code) CorvZipInternals::RaiseErrorcode(*this, code);
        return Refuse(*this, initial, {}, nullptr, {});
    };
    try {
        CorvZipInternals::AddDebugHeaderOnce(*this);
        Log("");
        Log("Starting Decompression " + DebugTime());
        Log("File to uncompress : " + ZipFileToUncompress);
        Log("Zip entries to uncompress : " + ZipEntriesToUncompress);
        Log("Destination dir : " + destination);
        Log("Options used in the decompression : " + Options);
        WriteDebugLog();
        Log("Decompressing " + DebugTime());
        Log("You are trying to uncompress files from a " + DriveTypeName(ZipFileToUncompress) + " to a " +
            DriveTypeName(destination));
        Log(SpaceLine("source", ZipFileToUncompress, sourceNetwork));
        Log(SpaceLine("destination", destination, destinationNetwork));
        WriteDebugLog();
        Log("Starting the Decompression routine " + DebugTime());
        WriteDebugLog();
        if (!IsAcceptedDestination(destination)) {
            Log(kRemovableLine.arg(" or remote"));
            WriteDebugLog();
            return refuse(28);
        }
        RaiseProgress(*this, 0);
        if (ZipFileToUncompress.isEmpty() || !QFileInfo(ZipFileToUncompress).isFile()) return refuse(23);
        Log("The decompression arguments are valid " + DebugTime());
        WriteDebugLog();
        CorvZipInternals::StartProgress(*this);
        if (!QFileInfo(destination).isDir()) {
            Log("Creating the directory to insert the files " + DebugTime());
            WriteDebugLog();
            if (!MakeFolderChain(destination)) return refuse(24);
            emit CreatingDir();
        }
        if (!CorvZipInternals::InstallInfoZip(*this, CORVZIP_ZIP_PROGRAM, CORVZIP_UNZIP_PROGRAM)) return refuse(0);
        int code = -1;
        ChildWord said;
        AsideRunFolder staging;
        WaitAside([&] {
            const QString folder = ChildFolder(destination);
            QString archive = QFileInfo(ZipFileToUncompress).absoluteFilePath();
            // From one network folder to another, unzip reads a private copy in the work folder.
            if (sourceNetwork && destinationNetwork) {
                const PrivateRunFolder& copy = staging.Make(WorkFolder(), QString());
                archive = copy.Path() + "/staged.zip";
                bool cancelled = false;
                if (copy.Path().isEmpty() || !CopyUnlessCancelled(ZipFileToUncompress, archive, cancelled)) {
                    if (!cancelled) throw Interrupted{75, "Path/File access error: " + archive};
                    code = kStillActive;
                    return;
                }
            }
            code = RunCommand(UnzipArgv({Options, archive, ZipEntriesToUncompress}), {}, folder, said);
        });
        if (code == -1) return refuse(25);
        return Complete(*this, code, {"The decompression routine is finished " + DebugTime()}, said);
    } catch (const Interrupted& failure) {
        return Refuse(*this, initial, {}, &failure, "Error in the Decompression routine : ");
    }
}

bool CorvZip::GetZipInfo(const QString& ZipFile) {
    if (CorvZipInternals::BusyCheck()) return false;
    Shared().Busy = true;
    Log("Getting information on Zip file  ");
    WriteDebugLog();
    // The archive is read away from the host's thread; its members are raised after.
    ZipWalk walk;
    QList<ZipMember> members;
    bool walked = false;
    WaitAside([&] {
        walked = QFileInfo(ZipFile).isFile() && WalkZip(ZipFile, [&members](const ZipMember& m) { members << m; }, walk);
    });
    for (const ZipMember& m : members) {
        auto clamp = [](int64_t v) { return static_cast<int>(std::min<int64_t>(v, INT32_MAX)); };
        QString name = m.Name, crc = CrcHex(m.Crc);
        int day = m.Day, month = m.Month, year = m.Year, hour = m.Hour, minute = m.Minute, second = m.Second;
        int signature = static_cast<int>(m.Signature), version = m.Version;
        int compressed = clamp(m.CompressedSize), uncompressed = clamp(m.UncompressedSize);
        int ratio = m.Ratio, type = m.CompressionType;
        emit ZipFileInformation(name, day, month, year, hour, minute, second, crc, signature, version, compressed,
                                uncompressed, ratio, type);
    }
    if (!walked) {
        Log("The Zip file dont exist");
        WriteDebugLog();
        Shared().Busy = false;
        return false;
    }
    // Totals past the 32-bit range stay at its top rather than wrap.
    setNumberOfFiles(walk.Count);
    setTotalCompressedSize(static_cast<int>(std::min<int64_t>(walk.CompressedTotal, INT32_MAX)));
    setTotalUncompressedSize(static_cast<int>(std::min<int64_t>(walk.UncompressedTotal, INT32_MAX)));
    Log("Finish of the Get Zip Information Function");
    WriteDebugLog();
    if (!walk.Failure.isEmpty()) {
        Log("Error in the Zip Information section : 0 : " + walk.Failure);
        WriteDebugLog();
    }
    Shared().Busy = false;
    return true;
}
