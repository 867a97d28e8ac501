// The optional debug log "Corvlnfdebug.log", switched on by the marker
// "Corvlnfdebug.txt" beside the control library or in the user's state folder
// ($XDG_STATE_HOME/vantrel, by default ~/.local/state/vantrel); the log is written
// beside the marker.
#pragma once

#include <QString>
#include <QStringList>

namespace corvzip {

// The folder of the library file (of the program, when linked in statically).
QString LibraryFolder();
// True, and debug mode on, when the marker exists in the debug folder (first) or in
// the user's state folder; the debug folder becomes the marker's folder.
bool DetectDebugMode();
// In debug mode, appends a line to the buffer.
void AddDebugLine(const QString& line);
// Appends the buffer to the log and empties it. A log over 65,000 bytes is restarted,
// a buffer over 65,000 characters dropped; a failure to write is not reported.
void WriteDebugLog();
// The header lines of an instance's first compression or decompression.
QStringList DebugHeaderLines(const QString& tempDirectory);
// The time of day for the debug lines.
QString DebugTime();

}  // namespace corvzip
