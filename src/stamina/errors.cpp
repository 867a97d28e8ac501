/*
 * Turns error codes into messages and keeps the last failure of each thread. System calls report
 * an errno value, which is mapped to one of the library's own codes or, when none fits, to an
 * offset above kSystemErrorBase that the text functions can undo. The Fail functions record a code
 * and return -1, so that a failing step can record and return in one statement. The path of the
 * file concerned is kept beside the code, and both are read back together as a Failure.
 */
#include "internal.h"

#include <cerrno>
#include <cstring>

namespace stamina {
namespace {

// One per thread, so a failure recorded on a helper thread is not seen by the thread that started
// it. Work shared between threads has to hand its code back, as RangeCrc does, and let the calling
// thread record it.
thread_local int lastError = kOk;
thread_local std::string lastErrorFile;

// The texts are literals, so the returned pointer stays valid and needs no freeing.
const char* KnownText(int code) {
    switch (code) {
    case kOk: return "The operation completed successfully.";
    case kFileNotFound: return "The file was not found.";
    case kFolderNotFound: return "The folder was not found.";
    case kIsAFolder: return "A folder was given where a file is expected.";
    case kNotARegularFile: return "The path is not a regular file.";
    case kAccessDenied: return "Access is denied.";
    case kReadOnlyFileSystem: return "The drive is read-only.";
    case kDiskFull: return "There is not enough space on the disk.";
    case kReadFailed: return "The file could not be read.";
    case kWriteFailed: return "The file could not be written.";
    case kInvalidPieceSize:
        return "The split size must be larger than the 512-byte piece header.";
    case kPieceOutOfRange: return "The piece number is out of range.";
    case kTooManyPieces: return "The file would need too many pieces at this split size.";
    case kPieceOverwritesSource: return "The piece would overwrite the file being split.";
    case kNotAPiece: return "The file is not a Vantrel split piece.";
    case kPieceTruncated: return "The split piece is truncated.";
    case kPieceDamaged: return "The split piece is damaged: its data fails the CRC-32 check.";
    case kPieceFromAnotherSet: return "The split piece belongs to another split set.";
    case kPieceOutOfOrder:
        return "The split piece is out of order: join the pieces in order, starting with piece 1.";
    case kTargetChanged: return "The file being rebuilt was changed or removed during the merge.";
    case kTargetIsPiece: return "The merge target would overwrite a split piece.";
    case kRebuiltFileMismatch: return "The rebuilt file does not match the original (CRC-32 differs).";
    case kOperationAborted: return "Operation aborted";
    case kPasswordRequired: return "A password is required.";
    case kWrongPassword: return "Wrong password or damaged file: the file was left as it is.";
    case kEncryptedFileDamaged: return "The encrypted file is damaged or truncated.";
    case kNotAZipArchive: return "The file is not a zip archive or the archive is damaged.";
    case kDriveNotReady: return "The drive is not ready.";
    case kSlackNotGuaranteed:
        return "Slack bytes cannot be cleaned reliably on a copy-on-write file system.";
    case kInvalidArgument: return "An invalid argument was given.";
    case kFileChanged: return "The file changed while it was being read.";
    case kNotAFolder: return "The path is not a folder.";
    case kHardLinked:
        return "The file has other hard links, which would keep the old content: remove them or copy the file first.";
    case kNotWritable:
        return "The file is read-only or belongs to another user: it was left as it is.";
    case kAlreadyEncrypted: return "The file is already encrypted: it was left as it is.";
    case kNotEncrypted: return "The file is not encrypted: it was left as it is.";
    case kNotARecoveryPiece: return "The file is not a Vantrel recovery piece.";
    case kNoRecoveryPieces: return "The split set has no recovery pieces.";
    case kNotRepairable:
        return "Too many pieces are missing or damaged: the recovery pieces cannot rebuild them.";
    case kOriginalNameUnknown:
        return "No data piece is left and the recovery pieces hold only part of the original name: "
               "the data pieces cannot be rebuilt.";
    case kNotAPieceSet: return "The file is not a piece of a split set.";
    case kPlainSetGap: return "A piece of the split set is missing: the numbers have a gap.";
    case kPlainPieceSize:
        return "The piece's size does not fit the set: every piece but the last must have the same size, "
               "and the last must not be larger.";
    case kChecksumFileInvalid: return "The checksum file cannot be read or says nothing about this split set.";
    case kChecksumMismatch: return "The data does not match its checksum file.";
    case kTargetExists: return "A file of that name appeared meanwhile: it was left as it is.";
    case kTargetIsSetName:
        return "The rebuilt file would take the name of one of the set's own files (a piece, a recovery piece or a "
               "checksum file): give it another name.";
    case kPieceNotListed:
        return "The piece is not listed in the checksum file, which lists the pieces before it: it may belong to "
               "another set.";
    case kPieceSizeTooLarge:
        return "A piece header holds sizes up to 256 TiB (281474976710656 bytes): the split size or the file is too large.";
    case kTableFull: return "The table is full: there are more entries than it can hold.";
    // Null tells ErrorText to try the code as a system error before it calls it unknown.
    default: return nullptr;
    }
}

// Takes a positive errno value; callers that hold a negated one go through CodeFor.
int CodeForErrno(int err) {
    switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kFolderNotFound;
    case EISDIR: return kIsAFolder;
    case EACCES: case EPERM: return kAccessDenied;
    case EROFS: return kReadOnlyFileSystem;
    // A used-up quota and a file grown past the allowed size are reported like a full disk, since
    // in each case the data does not fit.
    case ENOSPC: case EDQUOT: case EFBIG: return kDiskFull;
    case ENOMEDIUM: case ENXIO: case ENODEV: return kDriveNotReady;
    // Keeps the errno value recoverable: EIO, which is 5 on Linux, becomes kSystemErrorBase + 5,
    // and ErrorText subtracts the base again to ask strerror for its text.
    default: return kSystemErrorBase + err;
    }
}

}  // namespace

std::string ErrorText(int code) {
    if (const char* text = KnownText(code)) return text;
    // Strictly greater, because an errno value is at least 1; the base itself stands for no error
    // and ends as unknown.
    if (code > kSystemErrorBase) return std::string("System error: ") + std::strerror(code - kSystemErrorBase) + ".";
    return "Unknown error " + std::to_string(code) + ".";
}

std::string FailureText(const Failure& failure) {
    const std::string text = ErrorText(failure.Code);
    return failure.File.empty() ? text : failure.File + ": " + text;
}

namespace detail {

// Leaves lastErrorFile alone, so a path set earlier through SetErrorFile stays attached to this
// code.
int Fail(int code) {
    lastError = code;
    return -1;
}

// Replaces the path as well, even with an empty one, so that the recorded pair is exactly the
// given failure.
int Fail(const Failure& failure) {
    lastError = failure.Code;
    lastErrorFile = failure.File;
    return -1;
}

int RecordedCode() { return lastError; }

// Takes a positive errno value. Zero means that a read came up short without a system error, as
// ReadAt marks it, and is recorded as kReadFailed so that the failure does not look like success.
int FailErrno(int err) { return Fail(err == 0 ? kReadFailed : CodeForErrno(err)); }

// Steps such as RangeCrc return one int that is either a library code or a negated errno, and the
// sign tells them apart: -ENOSPC becomes kDiskFull, while kFileChanged and 0 pass through
// unchanged.
int CodeFor(int code) { return code < 0 ? CodeForErrno(-code) : code; }

int FailWith(int code) { return Fail(CodeFor(code)); }

void SetErrorFile(const std::string& path) { lastErrorFile = path; }

// Copies the pair and leaves it recorded; only ClearError resets it. When no code was recorded the
// result is kReadFailed, so a failed call is not reported as kOk.
Failure TakeFailure() {
    return {lastError == kOk ? kReadFailed : lastError, lastErrorFile};
}

// The path has to go with the code, or a later Fail(int) would be reported with the file of an
// earlier failure.
void ClearError() {
    lastError = kOk;
    lastErrorFile.clear();
}

}  // namespace detail
}  // namespace stamina
