// A zip run of the Zip tab: the checks, the summary, one ZipCompress per folder entry,
// the single files zipped from a scratch copy, the clean-up and the history file.
#pragma once

#include "app_context.h"
#include "corvzip.h"
#include "dialogs.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace archive {

struct ZipJob {
    QStringList Entries;
    QString Pattern, TargetFolder, ArchiveName;
};

struct ZipOutcome {
    bool Started = false;        // past the checks and the summary
    QString TargetFolder;        // with its trailing "/", for the tab's field
    QString HistoryFile;
};

// Gathers what the control leaves out of the compressions run while it lives.
class LeftOutFiles {
public:
    explicit LeftOutFiles(CorvZip& control);
    ~LeftOutFiles();
    LeftOutFiles(const LeftOutFiles&) = delete;
    LeftOutFiles& operator=(const LeftOutFiles&) = delete;
    // The status text after a run: `result`, and the names left out when there were any.
    QString Note(const QString& result) const;
    // A file the run left out itself.
    void Add(const QString& name) { names_ << name; }

private:
    QMetaObject::Connection connection_;
    QStringList names_;
};

class ZipRunner {
public:
    // `status` fills the tab's status panel.
    ZipRunner(CorvZip& control, shell::AppContext& context, shell::Dialogs& dialogs,
              std::function<void(const QString&)> status);
    ZipOutcome Run(const ZipJob& job);

private:
    // One ZipCompress with the progress label; false when the control reported a failure.
    bool Compress(const QString& label, const QString& folder, const QString& pattern, const QString& target,
                  const QString& name, const QString& switches);
    // Copies the files below a fresh scratch folder and zips them from there; special
    // files are left out and named in `leftOut`. False when the copy failed (shown;
    // nothing zipped).
    bool ZipSingleFiles(const QStringList& files, const QString& level, const QString& target, const QString& name,
                        LeftOutFiles& leftOut);

    CorvZip& control_;
    shell::AppContext& context_;
    shell::Dialogs& dialogs_;
    std::function<void(const QString&)> status_;
    std::unique_ptr<shell::frmAVI2> progress_;
    // The progress window's Cancel goes to the control only while it runs a call: one
    // pressed between calls (while the single files are copied) stops the run here,
    // rather than the user's next archive call.
    bool inCall_ = false;
    std::atomic<bool> cancelled_ = false;   // read by the copy's worker
};

}  // namespace archive
