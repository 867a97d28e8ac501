// A control with the shared run state reset and its own temporary and debug
// folders, so that tests never touch another test's work folder or log.
#pragma once

#include "corvzip.h"
#include "run_state.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>

#include <utility>
#include <vector>

namespace testing_support {

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        hadTemp_ = qEnvironmentVariableIsSet("TMPDIR");
        oldTemp_ = qgetenv("TMPDIR");
        QDir().mkpath(Temp());
        qputenv("TMPDIR", Temp().toLocal8Bit());
        ResetShared();
        corvzip::Shared().DebugFolder = QString::fromStdString(dir.Path());
        control = std::make_unique<CorvZip>();
        QObject::connect(control.get(), &CorvZip::Errorcode,
                         [this](int& code, QString& text) { Codes.push_back({code, text}); });
    }
    void TearDown() override {
        // No closing message box: the test that wants it ends the control itself.
        corvzip::Shared().DebugMode = false;
        control.reset();
        ResetShared();
        if (hadTemp_) qputenv("TMPDIR", oldTemp_);
        else qunsetenv("TMPDIR");
    }
    // Every test starts from the state of a process that never ran anything.
    static void ResetShared() {
        corvzip::RunState& state = corvzip::Shared();
        const corvzip::RunState fresh;
        state.Busy = fresh.Busy;
        state.Paused = fresh.Paused.load();
        state.CancelRequested = fresh.CancelRequested.load();
        state.Child = fresh.Child.load();
        state.Run = fresh.Run;
        state.ProcessorUsage = fresh.ProcessorUsage.load();
        state.DebugMode = fresh.DebugMode;
        state.DebugBuffer = fresh.DebugBuffer;
        state.DebugFolder = fresh.DebugFolder;
    }
    QString Temp() const { return QString::fromStdString(dir / "tmp"); }

    TempDir dir;
    std::unique_ptr<CorvZip> control;
    // The Errorcode events of `control`, in order.
    std::vector<std::pair<int, QString>> Codes;

private:
    bool hadTemp_ = false;
    QByteArray oldTemp_;
};

}  // namespace testing_support
