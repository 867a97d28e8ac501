// Reading another tool's plain piece set in the piece progress window, as Verify and
// Compare do before they show what the data holds.
#pragma once

#include "dialogs.h"
#include "plain_set.h"

#include <QString>

#include <vector>

namespace merge {

// stamina::CheckPlainSet with the piece progress window open (captioned `title`, the
// piece being read on its first line) and its Cancel stopping the reading. 0, or -1
// with LastErrorCode: kOperationAborted after Cancel.
int CheckPlainSetShown(shell::Dialogs& dialogs, const QString& title, const stamina::PlainSet& set,
                       const std::vector<stamina::SideFile>& sides, stamina::PlainCheck& check);

}  // namespace merge
