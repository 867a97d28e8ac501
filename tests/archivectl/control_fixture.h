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
        corvzip::Shared() = corvzip::RunState{};
        corvzip::Shared().DebugFolder = QString::fromStdString(dir.Path());
        control = std::make_unique<CorvZip>();
        QObject::connect(control.get(), &CorvZip::Errorcode,
                         [this](int& code, QString& text) { Codes.push_back({code, text}); });
    }
    void TearDown() override {
        // No closing message box: the test that wants it ends the control itself.
        corvzip::Shared().DebugMode = false;
        control.reset();
        corvzip::Shared() = corvzip::RunState{};
        if (hadTemp_) qputenv("TMPDIR", oldTemp_);
        else qunsetenv("TMPDIR");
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
