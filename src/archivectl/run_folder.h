// The private folder of one run: zip's temporary files and the new archive live there,
// beside the archive (same file system), until the new archive is renamed into place.
#pragma once

#include <QString>

#include <atomic>

#include <sys/stat.h>

namespace corvzip {

// Leading part of every run folder's name; names below such a folder are never zipped.
inline constexpr const char* kRunFolderPrefix = ".corvzip-";

class PrivateRunFolder {
public:
    // Makes a fresh folder of mode 0700 inside `parent` for a run on `archive` (which
    // may be empty: a run that replaces no archive), held by this run until its end,
    // and publishes it in the shared run state. Path() is empty when it could not be
    // made. Folders there of runs that were killed go first, unless their archive is
    // missing.
    PrivateRunFolder(const QString& parent, const QString& archive);
    // Removes the folder with everything in it, except while an archive that existed
    // at the start is missing: then its files may be all that is left of it.
    ~PrivateRunFolder();
    PrivateRunFolder(const PrivateRunFolder&) = delete;
    PrivateRunFolder& operator=(const PrivateRunFolder&) = delete;

    const QString& Path() const { return path_; }
    // Where zip writes the new archive.
    QString Result() const { return path_ + "/new.zip"; }
    // After a zip run with exit code `code`: a clean run's result replaces the archive
    // in one rename. Returns `code`, or 14 when the result could not be put in place or
    // another run (a second instance) put its own archive there in the meantime: that
    // one is kept rather than silently replaced by a result that lacks its changes.
    int Commit(int code);
    // Whether removing temporary files is safe: not while the archive is missing.
    bool MayClean() const;

private:
    // Whether the archive is no longer the file this run last saw (replaced, or made new).
    bool ArchiveChanged() const;

    QString path_, archive_;
    // The archive as this run last saw it: at the start, then as each commit left it.
    std::atomic<bool> archiveExisted_ = false;   // the host's RunFolder reads it while a commit runs
    struct stat archiveSeen_ {};
    int lock_ = -1;
};

// Flushes `result` to disk and renames it over `archive`, with the old archive's mode
// (and owner, where allowed), or 0666 less the umask for a new archive, which never
// replaces a file that appeared meanwhile.
bool ReplaceArchive(const QString& result, const QString& archive);

}  // namespace corvzip
