// Runs whose pieces all go onto, or come from, one disk left in the drive: the Split
// file or Merge file(s) window of each piece is answered with Start, no disk swapped.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace testing_support {

// Starts `run` and presses Start in each window that asks for a disk, after `look`
// at it; returns what `look` said of each window. An error window is recorded as
// "error: " + its message. The run is cancelled in a window whose Start is refused,
// and in a window that asks again for the disk just given (a piece that failed).
QStringList StartInEachDiskWindow(const std::function<void()>& run, const std::function<QString(QWidget*)>& look);

}  // namespace testing_support
