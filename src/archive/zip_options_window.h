// "Options": the archive options and the four history-file switches.
#pragma once

#include "settings.h"

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>

#include <array>

namespace archive {

class frmZipOptions : public QDialog {
    Q_OBJECT
public:
    // Opening writes every key back with its stored value or its default.
    frmZipOptions(platform::SettingsStore& settings, QWidget* owner);

private:
    void Apply();

    platform::SettingsStore& settings_;
    QString level_;   // as read, kept when no level button is chosen
    std::array<QRadioButton*, 10> SSOpt{};   // 1 to 9
    std::array<QCheckBox*, 12> SSCheck{};    // 0 to 11 as the keys use them
    QPushButton* cmdSaveOptions;
    QPushButton* cmdExit;
};

}  // namespace archive
