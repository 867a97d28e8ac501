// A split runner over a real file of three pieces, with its questions answered from
// a script and its status lines recorded.
#pragma once

#include "qt_print.h"
#include "recording_shell.h"
#include "scripted_dialogs.h"
#include "split_runner.h"
#include "stamina.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>

namespace split {

// Cancel of the open progress window, clicked once events run.
inline void ClickCancelOfProgress() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmAVI")
            QMetaObject::invokeMethod(w->findChild<QPushButton*>("cmdCancel"), "click", Qt::QueuedConnection);
}

class Splitting : public ::testing::Test {
protected:
    void SetUp() override {
        context.StartupFolder = Q(dir / "start");
        QDir().mkpath(context.StartupFolder + "/History");
        QDir().mkpath(Q(dir / "out"));
        context.Settings = std::make_unique<platform::SettingsStore>(Q(dir / "VTRLCFG.ini"));
        context.DriveTable = {{"/", '3'}};
        data = testing_support::RandomBytes(2500, 3);
        testing_support::WriteFile(dir / "movie.mkv", data);
        job.SourcePath = Q(dir / "movie.mkv");
        job.Name = "movie.mkv";
        job.BaseName = "movie";
        job.TargetFolder = Q(dir / "out/");
        job.AppliedPieceSize = 512 + 1000;
        job.TypedSize = "1512";
        job.CountLabel = "3";
        job.TypeText = "Matroska video";
        job.SizeText = "2.44KB (2,500 bytes)";
        job.ModifiedText = "Friday, August 2, 2002 11:48:47 PM";
        job.AttributeText = "rw-r--r--";
    }
    SplitOutcome Run(DiskettePrompt prompt = {}) {
        // A new run, as the window begins one: a cancel of the last one is left behind.
        context.RunStop = std::stop_source();
        context.AbortRequested = false;
        SplitRunner runner(context, dialogs, shell, [this](const QString& text) {
            statuses << text;
            if (onStatus) onStatus(text);
        }, std::move(prompt));
        return runner.Run(job);
    }
    QString Piece(int i) { return Q(dir / "out/movie") + QString::fromStdString(stamina::PieceExtension(i)); }

    testing_support::TempDir dir;
    shell::AppContext context;
    testing_support::ScriptedDialogs dialogs{context, nullptr};
    testing_support::RecordingShell shell;
    SplitJob job;
    std::string data;
    QStringList statuses;
    std::function<void(const QString&)> onStatus;
};

}  // namespace split
