// Password encryption of one file in place. An encrypted file is:
//   "VTRLCRY1", Argon2id opslimit (u64 LE), memlimit (u64 LE), salt,
//   secretstream header, then chunks of up to kChunk bytes, each sealed with its
//   tag; the last carries the FINAL tag. The fixed header is authenticated as the
//   first chunk's additional data.
#include "internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace stamina {
namespace {

using namespace detail;

constexpr char kMagic[8] = {'V', 'T', 'R', 'L', 'C', 'R', 'Y', '1'};
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kSealedChunk = kChunk + crypto_secretstream_xchacha20poly1305_ABYTES;
constexpr size_t kFixedHeader = sizeof kMagic + 8 + 8 + crypto_pwhash_SALTBYTES;
constexpr size_t kFullHeader = kFixedHeader + crypto_secretstream_xchacha20poly1305_HEADERBYTES;
// Limits accepted when decrypting, so a forged header cannot ask for unbounded work.
constexpr uint64_t kMaxOps = 10;
constexpr uint64_t kMaxMem = crypto_pwhash_MEMLIMIT_SENSITIVE;

void PutU64(unsigned char* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint64_t GetU64(const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

struct Key {
    unsigned char Bytes[crypto_secretstream_xchacha20poly1305_KEYBYTES];
    ~Key() { sodium_memzero(Bytes, sizeof Bytes); }
};

bool DeriveKey(Key& key, const std::string& password, const unsigned char* salt,
               uint64_t ops, uint64_t mem) {
    return crypto_pwhash(key.Bytes, sizeof key.Bytes, password.data(), password.size(), salt,
                         ops, static_cast<size_t>(mem), crypto_pwhash_ALG_ARGON2ID13) == 0;
}

// Returns 0 or an error code (negative: errno).
int Encrypt(int in, int out, const std::string& password) {
    unsigned char header[kFullHeader];
    std::memcpy(header, kMagic, sizeof kMagic);
    PutU64(header + 8, crypto_pwhash_OPSLIMIT_MODERATE);
    PutU64(header + 16, crypto_pwhash_MEMLIMIT_MODERATE);
    unsigned char* salt = header + 24;
    randombytes_buf(salt, crypto_pwhash_SALTBYTES);
    Key key;
    if (!DeriveKey(key, password, salt, crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE))
        return -ENOMEM;
    crypto_secretstream_xchacha20poly1305_state state;
    crypto_secretstream_xchacha20poly1305_init_push(&state, header + kFixedHeader, key.Bytes);
    if (!WriteAt(out, header, sizeof header, 0)) return -errno;
    int64_t inPos = 0, outPos = sizeof header;

    std::vector<unsigned char> plain(kChunk), next(kChunk), sealed(kSealedChunk);
    bool first = true;
    int64_t n = ReadUpTo(in, plain.data(), kChunk, inPos);
    for (;;) {
        if (n < 0) return -errno;
        inPos += n;
        // Look one chunk ahead so the last one can carry the FINAL tag.
        int64_t nextCount = static_cast<size_t>(n) == kChunk ? ReadUpTo(in, next.data(), kChunk, inPos) : 0;
        if (nextCount < 0) return -errno;
        bool final = nextCount == 0;
        unsigned long long sealedSize = 0;
        crypto_secretstream_xchacha20poly1305_push(
            &state, sealed.data(), &sealedSize, plain.data(), static_cast<size_t>(n),
            first ? header : nullptr, first ? kFixedHeader : 0,
            final ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
        if (!WriteAt(out, sealed.data(), static_cast<size_t>(sealedSize), outPos)) return -errno;
        outPos += static_cast<int64_t>(sealedSize);
        if (final) break;
        first = false;
        plain.swap(next);
        n = nextCount;
    }
    sodium_memzero(&state, sizeof state);
    return 0;
}

int Decrypt(int in, int out, const std::string& password) {
    unsigned char header[kFullHeader];
    int64_t got = ReadUpTo(in, header, sizeof header, 0);
    if (got < 0) return -errno;
    if (static_cast<size_t>(got) != sizeof header) return kEncryptedFileDamaged;
    int64_t inPos = got, outPos = 0;
    uint64_t ops = GetU64(header + 8), mem = GetU64(header + 16);
    if (ops < crypto_pwhash_OPSLIMIT_MIN || ops > kMaxOps || mem < crypto_pwhash_MEMLIMIT_MIN || mem > kMaxMem)
        return kEncryptedFileDamaged;
    Key key;
    if (!DeriveKey(key, password, header + 24, ops, mem)) return -ENOMEM;
    crypto_secretstream_xchacha20poly1305_state state;
    if (crypto_secretstream_xchacha20poly1305_init_pull(&state, header + kFixedHeader, key.Bytes) != 0)
        return kEncryptedFileDamaged;

    std::vector<unsigned char> sealed(kSealedChunk), plain(kChunk);
    bool first = true;
    for (;;) {
        int64_t n = ReadUpTo(in, sealed.data(), kSealedChunk, inPos);
        if (n < 0) return -errno;
        inPos += n;
        if (n < static_cast<int64_t>(crypto_secretstream_xchacha20poly1305_ABYTES))
            return kEncryptedFileDamaged;   // ends before the FINAL chunk
        unsigned long long plainSize = 0;
        unsigned char tag = 0;
        if (crypto_secretstream_xchacha20poly1305_pull(
                &state, plain.data(), &plainSize, &tag, sealed.data(), static_cast<size_t>(n),
                first ? header : nullptr, first ? kFixedHeader : 0) != 0)
            return first ? kWrongPassword : kEncryptedFileDamaged;
        if (!WriteAt(out, plain.data(), static_cast<size_t>(plainSize), outPos)) return -errno;
        outPos += static_cast<int64_t>(plainSize);
        first = false;
        if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
            unsigned char extra;
            int64_t more = ReadUpTo(in, &extra, 1, inPos);
            if (more < 0) return -errno;
            return more == 0 ? 0 : kEncryptedFileDamaged;
        }
    }
}

// The result of one run, written beside the original so that the final rename stays
// on one file system. It has no name while it is written (O_TMPFILE) where the file
// system allows, so a crash leaves nothing behind; elsewhere it has a hidden name that
// the next run of the same file removes. The writer holds a lock on it for its whole
// life, so a run never removes the file of a run still going on.
class ResultFile {
public:
    ResultFile(const Fd& folder, const std::string& name) : folder_(folder), stem_(TempStem(name)) {}
    ~ResultFile() {
        if (!temp_.empty()) ::unlinkat(folder_.Get(), temp_.c_str(), 0);
    }
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    // "." + the name (cut to leave room) + ".vtrl-": the start of every hidden name of a file.
    static std::string TempStem(const std::string& name) {
        return "." + name.substr(0, std::min<size_t>(name.size(), 200)) + ".vtrl-";
    }

    // 0, or an errno value.
    int Create() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            Fd fd(::openat(folder_.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
            if (!fd) {
                if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
                std::string name = FreshName();
                fd = Fd(::openat(folder_.Get(), name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600));
                if (!fd && errno == EEXIST) continue;
                if (!fd) return errno;
                temp_ = std::move(name);
            }
            if (::flock(fd.Get(), LOCK_EX) != 0) return errno;
            // A clean-up may have taken the new name for a stale one before the lock.
            struct stat st {};
            if (::fstat(fd.Get(), &st) != 0) return errno;
            if (!temp_.empty() && st.st_nlink == 0) {
                temp_.clear();
                continue;
            }
            fd_ = std::move(fd);
            return 0;
        }
        return EEXIST;
    }

    int Get() const { return fd_.Get(); }

    // Gives the finished file the name `target` of the folder, replacing that file.
    // 0, or an errno value.
    int Replace(const std::string& target) {
        if (temp_.empty()) {
            // An unnamed file is linked under a hidden name first: link cannot replace.
            const std::string procPath = "/proc/self/fd/" + std::to_string(fd_.Get());
            for (int attempt = 0; attempt < 100 && temp_.empty(); ++attempt) {
                std::string name = FreshName();
                if (::linkat(fd_.Get(), "", folder_.Get(), name.c_str(), AT_EMPTY_PATH) == 0 ||
                    ::linkat(AT_FDCWD, procPath.c_str(), folder_.Get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                    temp_ = std::move(name);
                else if (errno != EEXIST)
                    return errno;
            }
            if (temp_.empty()) return EEXIST;
        }
        if (::renameat(folder_.Get(), temp_.c_str(), folder_.Get(), target.c_str()) != 0) return errno;
        temp_.clear();
        ::fsync(folder_.Get());
        return 0;
    }

    // Removes the hidden files of earlier runs of `name` that ended without cleaning
    // up (killed, power lost): own regular files that no live run holds locked.
    static void RemoveStale(const Fd& folder, const std::string& name) {
        const std::string stem = TempStem(name);
        DIR* d = ::fdopendir(::dup(folder.Get()));
        if (!d) return;
        while (dirent* e = ::readdir(d)) {
            const std::string entry = e->d_name;
            if (entry.size() != stem.size() + 6 || entry.compare(0, stem.size(), stem) != 0) continue;
            struct stat named {}, opened {};
            if (::fstatat(folder.Get(), entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
                named.st_uid != ::geteuid())
                continue;
            Fd fd(::openat(folder.Get(), entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (!fd || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.Get(), &opened) != 0 ||
                opened.st_ino != named.st_ino || opened.st_dev != named.st_dev)
                continue;
            ::unlinkat(folder.Get(), entry.c_str(), 0);
        }
        ::closedir(d);
    }

private:
    std::string FreshName() const {
        static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::string name = stem_;
        for (int i = 0; i < 6; ++i) name += kLetters[randombytes_uniform(sizeof kLetters - 1)];
        return name;
    }

    const Fd& folder_;
    std::string stem_;
    Fd fd_;
    std::string temp_;   // the hidden name while the file has one
};

// Replacing needs only the folder's write permission, so a file the user may not
// write would be rewritten all the same (and another user's would change hands).
// 0, or the code to fail with (negative: an errno value).
int CheckMayRewrite(const std::string& file, const struct stat& st) {
    // The owner marked it read-only: kept so even for the superuser.
    if ((st.st_mode & S_IWUSR) == 0) return kNotWritable;
    if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0)
        return errno == EROFS ? -EROFS : kNotWritable;
    // Only the superuser can give the result the owner of the original.
    if (st.st_uid != ::geteuid() && ::geteuid() != 0) return kNotWritable;
    return 0;
}

}  // namespace

int CryptFile(const std::string& path, const std::string& password) {
    ClearError();
    if (password.empty()) return Fail(kPasswordRequired);
    static const bool ready = sodium_init() >= 0;
    if (!ready) return FailErrno(ENOSYS);

    // Work on the real file so that a link to it stays a link.
    std::unique_ptr<char, decltype(&free)> real(::realpath(path.c_str(), nullptr), &free);
    if (!real) return FailErrno(errno);
    const std::string file = real.get();
    struct stat st {};
    Fd in = OpenForRead(file, st);
    if (!in) return -1;
    // The result replaces one name only; other links would go on showing the old bytes.
    if (st.st_nlink > 1) return Fail(kHardLinked);

    unsigned char magic[sizeof kMagic] = {};
    int64_t got = ReadUpTo(in.Get(), magic, sizeof magic, 0);
    if (got < 0) return FailErrno(errno);
    const bool encrypted = static_cast<size_t>(got) == sizeof magic &&
                           std::memcmp(magic, kMagic, sizeof magic) == 0;

    auto fail = [](int code) { return code < 0 ? FailErrno(-code) : Fail(code); };
    if (int code = CheckMayRewrite(file, st); code != 0) return fail(code);

    // Until the result is complete and on disk, the original is untouched.
    auto [folderPath, name] = SplitFolder(file);
    Fd folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return FailErrno(errno);
    ResultFile::RemoveStale(folder, name);
    ResultFile out(folder, name);
    if (int err = out.Create(); err != 0) return FailErrno(err);

    int code = encrypted ? Decrypt(in.Get(), out.Get(), password) : Encrypt(in.Get(), out.Get(), password);
    if (code != 0) return fail(code);
    struct stat after {};
    if (::fstat(in.Get(), &after) != 0 || !(IdentityOf(after) == IdentityOf(st))) return fail(kFileChanged);
    if (::fchmod(out.Get(), st.st_mode & 07777) != 0) return fail(-errno);
    if (::fchown(out.Get(), st.st_uid, st.st_gid) != 0) { /* the group is best effort */ }
    if (::fsync(out.Get()) != 0) return fail(-errno);
    if (int err = out.Replace(name); err != 0) return fail(-err);
    return 0;
}

}  // namespace stamina
