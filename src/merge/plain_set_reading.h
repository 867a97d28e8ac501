// Reading another tool's plain piece set in the piece progress window, as Verify and
// Compare do before they show what the data holds.
#pragma once

#include "dialogs.h"
#include "plain_set.h"

#include <QString>

#include <memory>
#include <vector>

namespace merge {

// stamina::CheckPlainSet with the piece progress window (captioned `title`, the piece
// being read on its first line) and its Cancel stopping the reading. Made on the
// window's thread; Read runs on a worker thread.
class PlainSetReading {
public:
    PlainSetReading(shell::Dialogs& dialogs, const QString& title);
    // Why the reading failed (kOperationAborted after Cancel), if it did.
    stamina::Failure Read(const stamina::PlainSet& set, const std::vector<stamina::SideFile>& sides,
                          stamina::PlainCheck& check);

private:
    std::unique_ptr<shell::frmAVI> progress_;
};

}  // namespace merge
