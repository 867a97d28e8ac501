// Runs zip or unzip as a child program and waits for it on a worker thread while the
// host's events go on: priority from the processor usage, pause, resume and cancel
// from the host.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvzip {

// Starts `argv` (argv[0] an absolute program path) with standard input from `input`
// (/dev/null when empty), without a terminal and without the programs' option
// variables in its environment, and waits for its end, seeing a cancel within 50 ms.
// Called on the host's thread, the wait is a worker's (see WaitAside). Returns its exit code,
// 259 after a cancel or when it outlived `timeoutMs` (0: no limit), or -1 when it
// could not be started. What the child writes on its standard error goes into the
// debug log, and its first lines into `errorLines` when given, followed by the lines
// in which zip explains a failure on its standard output.
int RunInfoZip(const QStringList& argv, const QString& input = {}, int timeoutMs = 0);
// The same with the arguments as the file system spells them: names that are not
// UTF-8 reach the child unchanged. The child runs in `folder` when given (-1 when it
// cannot enter it).
int RunInfoZipBytes(const QList<QByteArray>& argv, const QString& input = {}, int timeoutMs = 0,
                    QStringList* errorLines = nullptr, const QString& folder = {});

// Whether the running child has ended, without collecting it.
bool ChildStillActive();
// Suspends or resumes the running child, and marks the run paused or not; false when
// no child runs or the system refuses.
bool SuspendChild();
bool ResumeChild();

}  // namespace corvzip
