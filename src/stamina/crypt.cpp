// Password encryption of one file in place. An encrypted file is:
//   "VTRLCRY1", Argon2id opslimit (u64 LE), memlimit (u64 LE), salt,
//   secretstream header, then chunks of up to kChunk bytes, each sealed with its
//   tag; the last carries the FINAL tag. The fixed header is authenticated as the
//   first chunk's additional data.
#include "crypt_file.h"
#include "internal.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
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

// A key derivation on a thread of its own: it cannot be interrupted and takes most of
// a second, so a stop does not wait for it but leaves it to end unseen and wipe what
// it held.
struct Derivation {
    Key Derived;
    std::string Password;
    unsigned char Salt[crypto_pwhash_SALTBYTES] = {};
    uint64_t Ops = 0, Mem = 0;
    bool Done = false;
    ~Derivation() { sodium_memzero(Password.data(), Password.size()); }
};

// 0, kOperationAborted when `progress` asked to stop meanwhile, or -ENOMEM.
int DeriveKeyStoppable(Key& key, const std::string& password, const unsigned char* salt, uint64_t ops,
                       uint64_t mem, Progress& progress) {
    auto job = std::make_shared<Derivation>();
    job->Password = password;
    std::memcpy(job->Salt, salt, sizeof job->Salt);
    job->Ops = ops;
    job->Mem = mem;
    std::promise<void> ended;
    std::future<void> derived = ended.get_future();
    try {
        std::thread([job, ended = std::move(ended)]() mutable {
            job->Done = DeriveKey(job->Derived, job->Password, job->Salt, job->Ops, job->Mem);
            ended.set_value();
        }).detach();
    } catch (const std::system_error&) {
        return DeriveKey(key, password, salt, ops, mem) ? 0 : -ENOMEM;   // no thread to run it on
    }
    while (derived.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        if (!progress.Report(0)) return kOperationAborted;
    if (!job->Done) return -ENOMEM;
    std::memcpy(key.Bytes, job->Derived.Bytes, sizeof key.Bytes);
    return 0;
}

// Returns 0 or an error code (negative: errno).
int Encrypt(int in, int out, const std::string& password, Progress& progress) {
    unsigned char header[kFullHeader];
    std::memcpy(header, kMagic, sizeof kMagic);
    PutU64(header + 8, crypto_pwhash_OPSLIMIT_MODERATE);
    PutU64(header + 16, crypto_pwhash_MEMLIMIT_MODERATE);
    unsigned char* salt = header + 24;
    randombytes_buf(salt, crypto_pwhash_SALTBYTES);
    Key key;
    if (int code = DeriveKeyStoppable(key, password, salt, crypto_pwhash_OPSLIMIT_MODERATE,
                                      crypto_pwhash_MEMLIMIT_MODERATE, progress);
        code != 0)
        return code;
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
        if (!progress.Report(inPos)) return kOperationAborted;
        if (final) break;
        first = false;
        plain.swap(next);
        n = nextCount;
    }
    sodium_memzero(&state, sizeof state);
    return 0;
}

int Decrypt(int in, int out, const std::string& password, Progress& progress) {
    unsigned char header[kFullHeader];
    int64_t got = ReadUpTo(in, header, sizeof header, 0);
    if (got < 0) return -errno;
    if (static_cast<size_t>(got) != sizeof header) return kEncryptedFileDamaged;
    int64_t inPos = got, outPos = 0;
    uint64_t ops = GetU64(header + 8), mem = GetU64(header + 16);
    if (ops < crypto_pwhash_OPSLIMIT_MIN || ops > kMaxOps || mem < crypto_pwhash_MEMLIMIT_MIN || mem > kMaxMem)
        return kEncryptedFileDamaged;
    Key key;
    if (int code = DeriveKeyStoppable(key, password, header + 24, ops, mem, progress); code != 0) return code;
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
        if (!progress.Report(inPos)) return kOperationAborted;
        first = false;
        if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
            unsigned char extra;
            int64_t more = ReadUpTo(in, &extra, 1, inPos);
            if (more < 0) return -errno;
            return more == 0 ? 0 : kEncryptedFileDamaged;
        }
    }
}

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

// Whether the open file starts with the mark; false with errno set when it cannot be read.
bool ReadMark(int fd, bool& encrypted) {
    unsigned char magic[sizeof kMagic] = {};
    const int64_t got = ReadUpTo(fd, magic, sizeof magic, 0);
    if (got < 0) return false;
    encrypted = static_cast<size_t>(got) == sizeof magic && std::memcmp(magic, kMagic, sizeof magic) == 0;
    return true;
}

}  // namespace

namespace {

int IsEncryptedFileSteps(const std::string& path) {
    struct stat st {};
    Fd in = OpenForRead(path, st);
    if (!in) return -1;
    bool encrypted = false;
    if (!ReadMark(in.Get(), encrypted)) return FailErrno(errno);
    return encrypted ? 1 : 0;
}

}  // namespace

Result<int> IsEncryptedFile(const std::string& path) {
    return detail::Valued([&] { return IsEncryptedFileSteps(path); });
}

void WipeText(std::string& text) {
    sodium_memzero(text.data(), text.size());
    text.clear();
}

Failure CryptFile(const std::string& path, const std::string& password) {
    return CryptFile(path, password, CryptDirection::Toggle, {});
}

Failure CryptFile(const std::string& path, const std::string& password, CryptDirection direction,
                  const CrcProgress& progress) {
    if (password.empty()) return {kPasswordRequired};
    static const bool ready = sodium_init() >= 0;
    if (!ready) return {CodeFor(-ENOSYS)};

    // Work on the real file so that a link to it stays a link.
    std::unique_ptr<char, decltype(&free)> real(::realpath(path.c_str(), nullptr), &free);
    if (!real) return {CodeFor(errno == 0 ? kReadFailed : -errno), path};
    const std::string file = real.get();
    struct stat st {};
    int opened = kOk;
    Fd in = OpenForRead(file, st, opened);
    if (!in) return {opened, path};
    // The result replaces one name only; other links would go on showing the old bytes.
    if (st.st_nlink > 1) return {kHardLinked, path};

    bool encrypted = false;
    if (!ReadMark(in.Get(), encrypted)) return {CodeFor(errno == 0 ? kReadFailed : -errno), path};
    // Told from the file that is open, so that the answer holds for the bytes read.
    if (direction == CryptDirection::Encrypt && encrypted) return {kAlreadyEncrypted, path};
    if (direction == CryptDirection::Decrypt && !encrypted) return {kNotEncrypted, path};

    if (int code = CheckMayRewrite(file, st); code != 0) return {CodeFor(code), path};

    Progress heard(progress, st.st_size);
    // Asked before the key derivation, which takes a while.
    if (!heard.Report(0)) return {kOperationAborted};
    // Until the result is complete and on disk, the original is untouched.
    const int code = ReplaceThroughPartial(file, st, Inherit::Owner, [&](int out) {
        if (int err = encrypted ? Decrypt(in.Get(), out, password, heard) : Encrypt(in.Get(), out, password, heard);
            err != 0)
            return err;
        struct stat after {};
        if (::fstat(in.Get(), &after) != 0 || !(IdentityOf(after) == IdentityOf(st))) return static_cast<int>(kFileChanged);
        return 0;
    });
    if (code == kOperationAborted) return {kOperationAborted};
    if (code != 0) return {CodeFor(code), path};
    return {};
}

}  // namespace stamina
