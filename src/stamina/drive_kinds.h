// What a drive's kind ('0'..'6', as DriveKindOf gives it) means for the pieces
// written to it.
#pragma once

namespace stamina {

// Whether files written to a drive of this kind are carried away right after: removable
// and network drives, diskettes, and drives of unknown kind. Pieces for them are
// written and read one disk at a time, and reach the disk before they have their name.
bool TakesRemovableFlow(char driveKind);

}  // namespace stamina
