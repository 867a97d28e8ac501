#include "tab_bench.h"

#include "crypt_file.h"
#include "tab_pages.h"
#include "zip_plan.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <cstdlib>

namespace bench {

WorkFolder::WorkFolder(const QString& base, const QString& name)
    : path_(base + "/" + name + "-" + QString::number(::getpid())) {
    QDir().mkpath(path_ + "/config");
    QDir().mkpath(path_ + "/start/Temp");
    ::setenv("XDG_CONFIG_HOME", QFile::encodeName(path_ + "/config").constData(), 1);
    QDir::setCurrent(path_ + "/start");
}

WorkFolder::~WorkFolder() {
    QDir::setCurrent(QDir::tempPath());
    QDir(path_).removeRecursively();
}

void WorkFolder::Set(const QString& key, const QString& value) {
    QSettings ini(path_ + "/config/VTRLCFG/VTRLCFG.ini", QSettings::IniFormat);
    ini.setValue(key, value);
    ini.sync();
}

std::unique_ptr<shell::frmVantrel> OpenWindow() {
    auto window = std::make_unique<shell::frmVantrel>();
    app::AddTabPages(*window);
    window->show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000) QApplication::processEvents();
    window->Context().DriveTable = {{"/", '3'}};
    for (int tab = 0; tab < shell::frmVantrel::TabCount; ++tab)
        if (shell::TabPage* page = window->Page(static_cast<shell::frmVantrel::Tab>(tab))) page->DrivesKnown();
    return window;
}

void ShowTab(shell::frmVantrel& window, shell::frmVantrel::Tab tab) {
    window.findChild<QTabWidget*>("SSTab1")->setCurrentIndex(tab);
}

void Click(shell::frmVantrel& window, const char* name) {
    auto* button = window.findChild<QPushButton*>(name);
    if (!button || !button->isEnabled()) {
        std::fprintf(stderr, "no button %s to press\n", name);
        std::exit(1);
    }
    button->click();
}

LoopWatch::LoopWatch(shell::frmVantrel& window) : window_(window) {
    QObject::connect(&ticker_, &QTimer::timeout, [this] {
        const qint64 gap = sinceTick_.restart();
        if (gap > longest_) {
            longest_ = gap;
            where_ = lastShowing_;
        }
        lastShowing_ = Showing();
    });
}

QString LoopWatch::Showing() const {
    QString text = "status \"" + window_.findChild<QLabel*>("Lab11")->text() + "\"";
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmAVI" && w->isVisible())
            text += ", progress window to \"" + w->findChild<QLabel*>("lblTo")->text().trimmed() + "\"";
    return text;
}

void LoopWatch::Start() {
    longest_ = 0;
    where_.clear();
    lastShowing_ = Showing();
    sinceTick_.start();
    ticker_.start(kTickMs);
}

void LoopWatch::Stop() {
    ticker_.stop();
    // The end of the run counts as a tick: a pause at its very end is a pause too.
    const qint64 gap = sinceTick_.elapsed();
    if (gap > longest_) {
        longest_ = gap;
        where_ = lastShowing_ + " (at the end)";
    }
}

void DropFromCache(const QStringList& files) {
    for (const QString& file : files) {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

bool DropAllCaches() {
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool dropped = ::write(fd, "3\n", 2) == 2;
    ::close(fd);
    return dropped;
}

void Touch(const QString& path) { ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0); }

QStringList FilesIn(const QString& folder) {
    QStringList files;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) files << entry.filePath();
    return files;
}

ModalAnswers::ModalAnswers() {
    QObject::connect(&poll_, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        const char* answer = modal->objectName() == "frmOverlay" ? "cmdContinue"
                             : modal->objectName() == "frmHistory" ? "cmdOK"
                                                                   : nullptr;
        if (auto* button = answer ? modal->findChild<QPushButton*>(answer) : nullptr) button->click();
    });
    poll_.start(5);
}

std::vector<TabRun> TabRuns(shell::frmVantrel& window, const RunFiles& files, qint64 pieceSize) {
    shell::frmVantrel* w = &window;
    const auto status = [w] { return w->findChild<QLabel*>("Lab11")->text(); };
    const auto box = [w](const char* name) { return w->findChild<QLineEdit*>(name); };
    // Whether the file was encrypted before the Encrypt tab's run.
    const auto sealed = std::make_shared<int>(0);
    const QString folder = QFileInfo(files.Source).path();
    return {
        {"split", shell::frmVantrel::Split,
         [=] {
             for (const QString& file : FilesIn(folder))
                 if (file != files.Source && file != files.Secret) QFile::remove(file);
             w->Page(shell::frmVantrel::Split)->TakeFile(files.Source);
             box("txtSegSize")->setText(QString::number(pieceSize));
             Click(*w, "cmdRefresh");
         },
         "cmdSplit", [=] { return status().startsWith("Split completed."); }},
        {"merge", shell::frmVantrel::Merge,
         [=] {
             QFile::remove(files.Out + "/" + QFileInfo(files.Source).fileName());
             w->Page(shell::frmVantrel::Merge)->TakeFile(files.First);
         },
         "cmdMerge", [=] { return status() == "Merge completed."; }},
        {"compare", shell::frmVantrel::Compare,
         [=] {
             box("txtNameCompare")->setText(files.Source);
             box("txtCompareMergeFiles")->setText(files.First);
         },
         "cmdCompare", [=] { return box("txtCompareResults")->text().startsWith("CRC32 values are equal"); }},
        {"encrypt", shell::frmVantrel::Encrypt,
         [=] {
             box("txtEncryptFile")->setText(files.Secret);
             for (const char* name : {"txtPassword", "txtPassword2"}) box(name)->setText("bench password");
             *sealed = stamina::IsEncryptedFile(files.Secret.toStdString()).Value;
         },
         "cmdEncrypt", [=] { return stamina::IsEncryptedFile(files.Secret.toStdString()).Value == 1 - *sealed; }},
        {"zip", shell::frmVantrel::Zip,
         [=] {
             QFile::remove(files.Archive);
             box("txtZipPath")->setText(QFileInfo(files.Archive).path());
             box("txtZipName")->setText(QFileInfo(files.Archive).fileName());
             box("txtZipFilePattern")->setText(QFileInfo(files.Source).fileName());
             auto* entries = w->findChild<QListWidget*>("lstFilesZipFolder");
             entries->clear();
             entries->addItem(archive::FolderEntry(folder, false));
         },
         "cmdStartZip", [=] { return w->findChild<QLabel*>("SSPanel2")->text() == "0. Normal end"; }},
    };
}

}  // namespace bench
