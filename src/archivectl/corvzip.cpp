/*
 * Implements the control's host-facing side: properties, pause, resume and cancel, the help file,
 * the persisted settings, and the events and progress timer its operations use. Each instance
 * keeps its own values in `Private`, while the state of a run (busy, paused, cancel request,
 * child) sits in the process-wide `Shared()`, so several controls see the same run. Host calls
 * mostly read or set flags there and answer through Errorcode events. Progress is driven by a
 * timer: StartProgress arms it, each ProgressTick raises an event and adapts the interval, and
 * StopProgress ends it with a final position.
 */
#include "corvzip.h"

#include "child_runner.h"
#include "corvzip_internals.h"
#include "debug_log.h"
#include "destinations.h"
#include "error_codes.h"
#include "progress.h"
#include "run_folder.h"
#include "run_state.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QResizeEvent>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

// What belongs to one control. Only the processor usage is also copied into `Shared()`, so code
// that changes it has to set both.
struct CorvZip::Private {
    int MyInstance = 0, DebugProgress = 0, NumberOfFiles = 0, TotalCompressedSize = 0, TotalUncompressedSize = 0;
    ProcessorUsage CPUBoost = CvNormal;
    bool AutoUninstall = false;
    bool HeaderWritten = false;
    corvzip::SimulatedProgress Progress;
    QTimer* Timer = nullptr;
};

namespace corvzip {
namespace {

// 600 by 600 twips, whatever the host asks.
QSize ControlSize(const QWidget& widget) {
    // A twip is 1/1440 inch, so at 96 dpi the side is 600 * 96 / 1440 = 40 pixels, and at 120 dpi
    // it is 50.
    const int side = qRound(600.0 * widget.logicalDpiX() / 1440.0);
    return {side, side};
}

// Writes the help text into a new file; never through a link someone else planted.
bool InstallHelpFile(const QString& path) {
    QFile resource(":/corvzip/corvhelp.html");
    if (!resource.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = resource.readAll();
    // O_EXCL makes the open fail when the name exists in any form, even as a dangling link, so
    // existing content is not overwritten. Mode 0600 keeps the file to its owner.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size();
    ::close(fd);
    // A short write counts as a failure and the partial file is removed; otherwise the exists()
    // test in Help would take it for an installed help file next time.
    if (!written) QFile::remove(path);
    return written;
}

}  // namespace

// The user id in the name keeps users who share one temporary directory from meeting each other's
// file.
QString HelpFilePath() { return QDir::tempPath() + "/corvhelp-" + QString::number(::getuid()) + ".html"; }

}  // namespace corvzip

using namespace corvzip;

CorvZip::CorvZip(QWidget* parent) : QWidget(parent), d(std::make_unique<Private>()) {
    setFixedSize(ControlSize(*this));
    // The shared value follows the control that set it last, so creating a second control puts it
    // back to CvNormal.
    Shared().ProcessorUsage = d->CPUBoost;
    d->Timer = new QTimer(this);
    d->Timer->setInterval(SimulatedProgress::kStartInterval);
    // The timer is a child of the widget and is deleted with it, so the captured `this` outlives
    // the connection. It does not run until StartProgress.
    connect(d->Timer, &QTimer::timeout, this, [this] { CorvZipInternals::ProgressTick(*this); });
}

CorvZip::~CorvZip() {
    if (d->AutoUninstall) {
        AddDebugLine("Autouninstall option running  " + DebugTime());
        const QString work = WorkFolder();
        QDir folder(work);
        if (folder.exists()) {
            // Only the entries directly in the folder are removed, not subfolders. rmdir() takes
            // empty folders only, so the work folder stays when anything is left in it.
            for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) folder.remove(name);
            QDir().rmdir(work);
        }
    }
    if (Shared().DebugMode) {
        AddDebugLine(" Terminating the OCX " + QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
        AddDebugLine(QString(41, '*'));
        AddDebugLine("");
        WriteDebugLog();
        // The log is written before the message box, which blocks until it is closed, and the box
        // needs a living application object.
        if (qApp) QMessageBox::information(nullptr, "CorvZip", "End of the Debug mode , the log file was created in the OCX directory");
    }
}

int CorvZip::MyInstance() const { return d->MyInstance; }
void CorvZip::setMyInstance(int value) { d->MyInstance = value; }
int CorvZip::DebugProgress() const { return d->DebugProgress; }
void CorvZip::setDebugProgress(int value) { d->DebugProgress = value; }
int CorvZip::NumberOfFiles() const { return d->NumberOfFiles; }
void CorvZip::setNumberOfFiles(int value) { d->NumberOfFiles = value; }
int CorvZip::TotalCompressedSize() const { return d->TotalCompressedSize; }
void CorvZip::setTotalCompressedSize(int value) { d->TotalCompressedSize = value; }
int CorvZip::TotalUncompressedSize() const { return d->TotalUncompressedSize; }
void CorvZip::setTotalUncompressedSize(int value) { d->TotalUncompressedSize = value; }

QString CorvZip::Status() const {
    const RunState& state = Shared();
    // Paused counts only together with Busy, so a pause mark without a run still reads as ready.
    if (state.Busy && state.Paused) return "The execution is paused";
    if (state.Busy) return "The ocx is working";
    return "The ocx is ready";
}

void CorvZip::About() {
    QMessageBox::about(this, "About CorvZip",
                       "CorvZip 2.0\n\nBuilds, updates, repairs and extracts zip archives with the system's "
                       "zip and unzip programs, and lists archives itself.");
}

ProcessorUsage CorvZip::CPUBoost() const { return d->CPUBoost; }

void CorvZip::setCPUBoost(ProcessorUsage value) {
    d->CPUBoost = value;
    Shared().ProcessorUsage = value;
}

bool CorvZip::AutoUninstall() const { return d->AutoUninstall; }
void CorvZip::setAutoUninstall(bool value) { d->AutoUninstall = value; }

void CorvZip::CancelOperation() { Shared().CancelRequested = true; }

// The order of the tests picks the code: 33 when already paused, 31 when there is no living child.
// Busy alone is not enough, since a run can be busy while no child is active.
int CorvZip::PauseExecution() {
    RunState& state = Shared();
    if (state.Paused) {
        CorvZipInternals::RaiseErrorcode(*this, 33);
        return 0;
    }
    if (state.Busy && ChildStillActive()) {
        SuspendChild();
        return 1;
    }
    CorvZipInternals::RaiseErrorcode(*this, 31);
    return 0;
}

int CorvZip::ResumeExecution() {
    RunState& state = Shared();
    // Tested before the pause mark, so without a living child the host gets 32 even if the run is
    // marked paused; 34 is left for a child that is running normally.
    if (!state.Busy || !ChildStillActive()) {
        CorvZipInternals::RaiseErrorcode(*this, 32);
        return 0;
    }
    // A child that was not paused has nothing to resume.
    if (!state.Paused) {
        CorvZipInternals::RaiseErrorcode(*this, 34);
        return 0;
    }
    ResumeChild();
    state.Paused = false;
    return 1;
}

void CorvZip::Help() {
    const QString path = HelpFilePath();
    // The file is installed on the first call and reused afterwards; the exception is raised only
    // when it is absent and cannot be written.
    if (!QFile::exists(path) && !InstallHelpFile(path))
        throw CorvZipError(70, "Error", "Unable to install and use the CRC32 OCX , please , contact the developer");
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        QMessageBox::warning(this, "CorvZip", "The help viewer could not open " + path);
}

void CorvZip::SearchHelp() {
    const QString path = HelpFilePath();
    if (!QFile::exists(path) && !InstallHelpFile(path))
        throw CorvZipError(70, "Error", "Unable to install and use the CRC32 OCX , please , contact the developer");
    QUrl url = QUrl::fromLocalFile(path);
    // Set after fromLocalFile(), which would take a "#index" inside the path as part of the file
    // name.
    url.setFragment("index");
    if (!QDesktopServices::openUrl(url)) QMessageBox::warning(this, "CorvZip", "The help viewer could not open " + path);
}

void CorvZip::DeleteHelpFile() {
    QFile help(HelpFilePath());
    if (!help.exists()) {
        QMessageBox::information(this, "CorvZip",
                                 "The help file isnot present , you need to call the 'Help' or 'SearchHelp' functions "
                                 "in order to install the help file in your system");
    } else if (help.remove()) {
        QMessageBox::information(this, "CorvZip", "Help file deleted");
    } else {
        QMessageBox::warning(this, "CorvZip", QString::number(help.error()) + " : " + help.errorString());
    }
}

QString CorvZip::RunFolder() {
    // Not while zip runs: its temporary files are the new archive in the making. The
    // run's worker may be done with the folder meanwhile: it waits for the lock.
    const std::lock_guard hold(Shared().RunLock);
    const PrivateRunFolder* run = Shared().Run;
    // The returned string is built before `hold` is released, so the folder object is not touched
    // once the worker can go on.
    return run && Shared().Child <= 0 && run->MayClean() ? run->Path() : QString();
}

void CorvZip::ReadProperties(const QVariantMap& bag) {
    // The default 2 is CvNormal, the value WriteProperties leaves out, so the two must change
    // together. Going through the setter also updates the shared copy.
    setCPUBoost(static_cast<ProcessorUsage>(bag.value("CPUUsage", 2).toInt()));
    d->AutoUninstall = bag.value("Auto", false).toBool();
    if (DetectDebugMode())
        QMessageBox::information(this, "CorvZip",
                                 "Debug mode detected , take a look in the Corvlnfdebug.log file in the OCX directory "
                                 "after the tests");
}

// With CvHigh and no auto-uninstall the bag holds just "CPUUsage" = 3. Saving also makes this
// control's usage the shared one again.
QVariantMap CorvZip::WriteProperties() const {
    Shared().ProcessorUsage = d->CPUBoost;
    QVariantMap bag;
    if (d->CPUBoost != CvNormal) bag["CPUUsage"] = static_cast<int>(d->CPUBoost);
    if (d->AutoUninstall) bag["Auto"] = true;
    return bag;
}

void CorvZip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // resize() brings another resize event; the comparison ends the recursion once the size is
    // right.
    if (event->size() != ControlSize(*this)) resize(ControlSize(*this));
}

void CorvZipInternals::RaiseErrorcode(CorvZip& control, int code, const QString& detail) {
    QString text = ErrorcodeText(code);
    if (!detail.isEmpty()) text += " : " + detail;
    // The arguments are references to this call's own copies: a directly connected handler may
    // change the text, and the changed text is what gets logged below, while the caller's values
    // stay as they were.
    emit control.Errorcode(code, text);
    if (Shared().DebugMode) {
        AddDebugLine("OCX errorcode description : " + text);
        WriteDebugLog();
    }
}

void CorvZipInternals::RaiseSystemErrorCode(CorvZip& control, int code, const QString& description) {
    // The signal takes a non-const reference, so the constant description has to be copied first.
    QString text = description;
    emit control.SystemErrorCode(code, text);
}

bool CorvZipInternals::BusyCheck() { return Shared().Busy; }

bool CorvZipInternals::InstallInfoZip(CorvZip& control, const QString& zip, const QString& unzip) {
    if (EnsureWorkFolder(WorkFolder()) && ProgramsSound(zip, unzip)) return true;
    RaiseErrorcode(control, 30);
    AddDebugLine("The OCX was damaged , please reinstall or contact the developer ");
    WriteDebugLog();
    return false;
}

void CorvZipInternals::AddDebugHeaderOnce(CorvZip& control) {
    if (control.d->HeaderWritten) return;
    // Kept per instance, so each control writes its own header once.
    control.d->HeaderWritten = true;
    for (const QString& line : DebugHeaderLines(QDir::tempPath() + "/")) AddDebugLine(line);
    WriteDebugLog();
}

void CorvZipInternals::StartProgress(CorvZip& control) {
    control.d->Progress.Reset();
    // The ticks of an earlier run may have changed the interval, so it is set back before the
    // start.
    control.d->Timer->setInterval(SimulatedProgress::kStartInterval);
    control.d->Timer->start();
}

void CorvZipInternals::ProgressTick(CorvZip& control) {
    // The timer keeps firing during a pause, but the position stands still and moves on by itself
    // after the resume.
    if (Shared().Paused) return;
    // `position` is passed on by reference, so a handler's change reaches the progress counter
    // itself.
    control.d->Progress.Tick(false, [&control](int& position) { emit control.Progress(position); });
    control.d->Timer->setInterval(control.d->Progress.Interval());
    control.d->DebugProgress = control.d->Progress.Interval();
}

void CorvZipInternals::StopProgress(CorvZip& control, int finalPosition) {
    // Stopped before the final position is raised, so that no later tick follows it. A handler's
    // change to that position is dropped, as it is only this call's copy.
    control.d->Timer->stop();
    control.d->Progress.Reset();
    control.d->Timer->setInterval(SimulatedProgress::kStartInterval);
    emit control.Progress(finalPosition);
}

// Stays true during a pause, because a pause does not stop the timer.
bool CorvZipInternals::ProgressRunning(const CorvZip& control) { return control.d->Timer->isActive(); }
