// Finds a text in a file of any size, reading it in blocks.
#include "internal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace stamina {
namespace {

using namespace detail;

constexpr size_t kSearchBuffer = 1024 * 1024;

unsigned char Fold(unsigned char c) { return static_cast<unsigned char>(std::tolower(c)); }

// Horspool over ASCII-folded bytes: the skip table treats both cases alike.
class FoldedSearcher {
public:
    explicit FoldedSearcher(const std::string& text) {
        for (char c : text) needle_.push_back(Fold(static_cast<unsigned char>(c)));
        skip_.fill(needle_.size());
        for (size_t i = 0; i + 1 < needle_.size(); ++i) {
            skip_[needle_[i]] = needle_.size() - 1 - i;
            skip_[static_cast<unsigned char>(std::toupper(needle_[i]))] = needle_.size() - 1 - i;
        }
    }
    // Index of the first match in [data, data + size), or npos.
    size_t Find(const unsigned char* data, size_t size) const {
        const size_t m = needle_.size();
        const unsigned char last = needle_[m - 1];
        for (size_t pos = 0; pos + m <= size;) {
            unsigned char c = data[pos + m - 1];
            if (Fold(c) == last) {
                size_t k = 0;
                while (k + 1 < m && Fold(data[pos + k]) == needle_[k]) ++k;
                if (k + 1 >= m) return pos;
            }
            pos += skip_[c];
        }
        return std::string::npos;
    }

private:
    std::vector<unsigned char> needle_;
    std::array<size_t, 256> skip_{};
};

}  // namespace

int64_t FindTextInFile(const std::string& path, const std::string& text, int64_t start, bool ignoreCase) {
    ClearError();
    struct stat st {};
    Fd fd = OpenForRead(path, st);
    if (!fd) return -1;
    if (text.empty()) return 0;
    const int64_t from = std::max<int64_t>(start, 1) - 1;
    if (from >= st.st_size) return 0;
    if (::lseek(fd.Get(), from, SEEK_SET) < 0) return FailErrno(errno);
    ::posix_fadvise(fd.Get(), from, 0, POSIX_FADV_SEQUENTIAL);

    const bool folded = ignoreCase && std::any_of(text.begin(), text.end(), [](char c) {
        return std::isalpha(static_cast<unsigned char>(c));
    });
    std::optional<FoldedSearcher> searcher;
    if (folded) searcher.emplace(text);
    const size_t m = text.size();
    // The last m-1 bytes of each block stay in front of the next, so a match that
    // straddles two blocks is found.
    std::vector<unsigned char> buffer(kSearchBuffer + m);
    size_t kept = 0;
    int64_t base = from;   // file offset of buffer[0]
    for (;;) {
        ssize_t n = ::read(fd.Get(), buffer.data() + kept, kSearchBuffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FailErrno(errno);
        if (n == 0) return 0;
        size_t size = kept + static_cast<size_t>(n);
        size_t found;
        if (searcher) {
            found = searcher->Find(buffer.data(), size);
        } else {
            void* hit = ::memmem(buffer.data(), size, text.data(), m);
            found = hit ? static_cast<size_t>(static_cast<unsigned char*>(hit) - buffer.data()) : std::string::npos;
        }
        if (found != std::string::npos) return base + static_cast<int64_t>(found) + 1;
        size_t keep = std::min(m - 1, size);
        std::memmove(buffer.data(), buffer.data() + size - keep, keep);
        base += static_cast<int64_t>(size - keep);
        kept = keep;
    }
}

}  // namespace stamina
