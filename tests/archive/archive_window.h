// The main window with every tab page, its own settings, start folder and archive
// work folder, a recording desktop, and the steps the archive tab tests share.
#pragma once

#include "qt_print.h"
#include "vantrel_main_window.h"
#include "modal.h"
#include "own_config.h"
#include "recording_shell.h"
#include "main_window.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <functional>

namespace testing_support {

class ArchiveWindow : public ::testing::Test {
protected:
    void SetUp() override {
        hadTemp_ = qEnvironmentVariableIsSet("TMPDIR");
        oldTemp_ = qgetenv("TMPDIR");
        QDir().mkpath(Q(dir / "tmp"));
        qputenv("TMPDIR", QByteArray::fromStdString(dir / "tmp"));   // the control's own work folder
        for (const char* file : {"d1/a.txt", "d1/b.doc", "d1/deep/c.txt", "d2/e.txt", "d2/deep/f.txt"}) {
            QDir().mkpath(QFileInfo(Q(dir / file)).path());
            WriteFile(dir / file, std::string("text of ") + file);
        }
        own = std::make_unique<OwnConfigAndFolder>(Q(dir / "config"), Q(dir / "start"));
        MainWindow main = OpenMainWindow();
        window = std::move(main.Window);
        shell = main.Shell;
        Find<QTabWidget>("SSTab1")->setCurrentIndex(shell::frmVantrel::Zip);
        Find<QLineEdit>("txtZipPath")->setText(Q(dir / "out"));
        Find<QLineEdit>("txtZipName")->setText("a.zip");
        Find<QLineEdit>("txtZipFilePattern")->setText("*.txt");
    }
    void TearDown() override {
        window.reset();
        own.reset();
        if (hadTemp_) qputenv("TMPDIR", oldTemp_);
        else qunsetenv("TMPDIR");
    }
    template <typename T>
    T* Find(const char* name) {
        return FindChild<T>(window.get(), name);
    }
    void Add(const QString& entry) { Find<QListWidget>("lstFilesZipFolder")->addItem(entry); }
    QString Panel() { return Find<QLabel>("SSPanel2")->text(); }
    // Clicks a button whose work opens the summary window first, continues there (the
    // caption and lines are kept); `next` answers the window that follows it.
    void ThroughSummary(const char* button, std::function<void(QWidget*)> next = {}) {
        summaryLines.clear();
        OnNextModal([this, next](QWidget* summary) {
            summaryCaption = summary->windowTitle();
            auto* list = summary->findChild<QListWidget*>("lstSummary");
            for (int i = 0; i < list->count(); ++i) summaryLines << list->item(i)->text();
            summary->findChild<QPushButton*>("cmdContinue")->click();
            if (next) OnNextModal(next);
        });
        Find<QPushButton>(button)->click();
    }
    // The Zip tab's Start.
    void Start(std::function<void(QWidget*)> next = {}) { ThroughSummary("cmdStartZip", std::move(next)); }
    // Makes an archive with the real zip from files below `folder`.
    void MakeArchive(const std::string& archive, const std::string& folder, const std::vector<std::string>& names) {
        std::vector<std::string> argv{"zip", "-q", archive};
        argv.insert(argv.end(), names.begin(), names.end());
        ASSERT_EQ(RunProgram(argv, folder), 0);
    }
    QStringList Members(const std::string& archive) {
        EXPECT_EQ(RunProgram({"sh", "-c", "unzip -Z1 '" + archive + "' > '" + (dir / "names.txt") + "'"}), 0);
        QStringList names = Q(ReadFile(dir / "names.txt")).split('\n', Qt::SkipEmptyParts);
        names.sort();
        return names;
    }

    TempDir dir;
    std::unique_ptr<OwnConfigAndFolder> own;
    std::unique_ptr<shell::frmVantrel> window;
    RecordingShell* shell = nullptr;
    QString summaryCaption;
    QStringList summaryLines;

private:
    bool hadTemp_ = false;
    QByteArray oldTemp_;
};

}  // namespace testing_support
