/*
 * Checks how archives are read: the members WalkZip hands to its callback, the totals in ZipWalk,
 * and the events and properties GetZipInfo makes of them. Real archives come from the zip program,
 * while archives that claim huge sizes are put together byte by byte. Crc32 computes the expected
 * checksums here, apart from the code under test. Cut, plain-text and randomly changed files must
 * end the walk normally, with true as the result.
 */
#include "control_fixture.h"
#include "qt_print.h"
#include "zip_listing.h"

#include <QDir>
#include <QFile>

#include <array>
#include <random>

using namespace corvzip;
using testing_support::ControlTest;
using testing_support::RunProgram;
using testing_support::WriteFile;

namespace {

// Works byte by byte with a table built on the first call. The register starts as all ones and is
// inverted at the end, so empty data gives 0, which is the CRC written for the empty members
// below.
uint32_t Crc32(const std::string& data) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFF;
    for (unsigned char b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFF;
}

// A short text whose CRC-32 has its upper 16 bits zero.
std::string LowCrcText() {
    for (int n = 0;; ++n) {
        const std::string text = "low crc " + std::to_string(n);
        // Below 0x10000 the value has at most four hex digits, which shows whether CrcHex leaves
        // out leading zeros.
        if (Crc32(text) < 0x10000) return text;
    }
}

// Little-endian fields of a hand-made archive.
void Put(std::string& out, uint64_t value, int bytes) {
    // The lowest byte goes first and the cast drops the higher ones: 0x04034B50 in 4 bytes becomes
    // 50 4B 03 04.
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
}

// A zip64 archive of three empty stored members whose central directory claims
// `claimed` uncompressed bytes each, through the zip64 extra field.
std::string ClaimingZip64Archive(uint64_t claimed) {
    std::string local, central;
    for (const char* name : {"a", "b", "c"}) {
        const uint64_t offset = local.size();
        Put(local, 0x04034B50, 4);
        Put(local, 45, 2);
        Put(local, 0, 2);                 // flags
        Put(local, 0, 2);                 // stored
        Put(local, 0, 2);                 // time
        Put(local, 0x21, 2);              // 1980-01-01
        Put(local, 0, 4);                 // CRC of nothing
        Put(local, 0, 4);                 // compressed
        Put(local, 0xFFFFFFFF, 4);        // uncompressed: see the zip64 field
        Put(local, 1, 2);
        // No extra field follows here, so the claimed size stands only in the central directory.
        Put(local, 0, 2);
        local += name;
        Put(central, 0x02014B50, 4);
        Put(central, 0x031E, 2);
        Put(central, 45, 2);
        Put(central, 0, 2);
        Put(central, 0, 2);
        Put(central, 0, 2);
        Put(central, 0x21, 2);
        Put(central, 0, 4);
        Put(central, 0, 4);
        // All ones in this 32-bit field send the reader to the zip64 extra field. The compressed
        // size and the offset are plain values, so the extra field holds the uncompressed size
        // alone.
        Put(central, 0xFFFFFFFF, 4);
        Put(central, 1, 2);
        // 2 bytes of id, 2 of length and the 8-byte size, written after the name.
        Put(central, 12, 2);              // extra length
        Put(central, 0, 2);
        Put(central, 0, 2);
        Put(central, 0, 2);
        Put(central, 0, 4);
        Put(central, offset, 4);
        central += name;
        Put(central, 0x0001, 2);
        Put(central, 8, 2);
        Put(central, claimed, 8);
    }
    std::string archive = local + central;
    // The zip64 end record starts after 3 * 31 bytes of local headers and 3 * 59 bytes of central
    // directory, at 270. The locator below repeats this offset.
    const uint64_t end64 = archive.size();
    Put(archive, 0x06064B50, 4);
    // Counts what follows this field: the record has 56 bytes, less 4 for the signature and 8 for
    // this size.
    Put(archive, 44, 8);
    Put(archive, 45, 2);
    Put(archive, 45, 2);
    Put(archive, 0, 4);
    Put(archive, 0, 4);
    Put(archive, 3, 8);
    Put(archive, 3, 8);
    Put(archive, central.size(), 8);
    Put(archive, local.size(), 8);
    Put(archive, 0x07064B50, 4);
    Put(archive, 0, 4);
    Put(archive, end64, 8);
    Put(archive, 1, 4);
    Put(archive, 0x06054B50, 4);
    Put(archive, 0, 4);
    Put(archive, 3, 2);
    Put(archive, 3, 2);
    Put(archive, central.size(), 4);
    Put(archive, local.size(), 4);
    Put(archive, 0, 2);
    return archive;
}

std::vector<ZipMember> Walk(const std::string& archive, ZipWalk& walk) {
    std::vector<ZipMember> members;
    // Not an ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(WalkZip(Q(archive), [&](const ZipMember& m) { members.push_back(m); }, walk));
    return members;
}

class Listing : public ControlTest {
protected:
    // Runs zip in `folder`, so that relative arguments name both the archive and its members. A
    // failing ASSERT leaves only this helper; the test that called it goes on.
    void Zip(const std::vector<std::string>& args, const std::string& folder) {
        std::vector<std::string> argv{"zip", "-q"};
        argv.insert(argv.end(), args.begin(), args.end());
        ASSERT_EQ(RunProgram(argv, folder), 0);
    }
};

}  // namespace

TEST(ZipListingRules, TypesRatiosAndCrcTexts) {
    struct Type {
        uint16_t Flags, Method;
        int Expected;
    } types[] = {{0, 0, 1}, {6, 8, 2}, {4, 8, 3}, {0, 8, 4}, {2, 8, 5}, {1, 8, 0}, {0, 12, 0},
                 {2, 0, 1}, {4, 0, 1}, {8, 8, 4}, {0x800, 8, 4}, {1, 0, 0}};
    // For method 8 the flag values 6, 4, 0 and 2 give types 2 to 5, while 8 and 0x800 change
    // nothing. Bit 0, encryption, gives type 0 even for a stored member, and so does method 12.
    for (const Type& t : types) EXPECT_EQ(CompressionType(t.Flags, t.Method), t.Expected) << t.Flags << " " << t.Method;
    struct Case {
        int64_t Uncompressed, Compressed;
        int Expected;
    } ratios[] = {{1000, 400, 60}, {1000, 1010, 0}, {0, 0, 0}, {200, 199, 0}, {200, 197, 2}, {200, 195, 2}, {200, 193, 4}};
    // Halves go to the even side: 197 of 200 saves 1.5%, which gives 2, 195 saves 2.5%, also 2,
    // and 193 saves 3.5%, which gives 4. Growth counts as 0, and an empty member must not lead to
    // a division by zero.
    for (const Case& c : ratios) EXPECT_EQ(Ratio(c.Uncompressed, c.Compressed), c.Expected) << c.Uncompressed << " " << c.Compressed;
    EXPECT_EQ(CrcHex(0x0000ABCD), "ABCD");
    EXPECT_EQ(CrcHex(0xFFFFFFFF), "FFFFFFFF");
}

TEST_F(Listing, RealArchivesOfEachLevel) {
    QDir().mkpath(Q(dir / "in/docs"));
    // The run of one letter gives deflate something to shrink, so that zip does not store this
    // member at levels 1 to 9. 3,000 and 1,000 bytes make the 4,000 expected below.
    const std::string text = std::string(3000, 'a') + testing_support::RandomBytes(1000, 4);
    WriteFile(dir / "in/docs/a.txt", text);
    WriteFile(dir / "in/empty.txt", "");
    const std::string low = LowCrcText();
    WriteFile(dir / "in/low.txt", low);
    for (const char* level : {"-0", "-1", "-6", "-9"})
        Zip({level, "-r", dir / ("l" + std::string(level) + ".zip"), "docs", "empty.txt", "low.txt"}, dir / "in");
    const struct {
        const char* Archive;
        int Type;
    } cases[] = {{"l-0.zip", 1}, {"l-1.zip", 3}, {"l-6.zip", 4}, {"l-9.zip", 5}};
    for (const auto& c : cases) {
        ZipWalk walk;
        const std::vector<ZipMember> members = Walk(dir / c.Archive, walk);
        ASSERT_EQ(members.size(), 3u) << c.Archive << ": the folder entry docs/ is left out";
        EXPECT_EQ(walk.Count, 3);
        EXPECT_EQ(members[0].Name, "docs/a.txt");
        EXPECT_EQ(members[0].CompressionType, c.Type) << c.Archive;
        EXPECT_EQ(members[0].UncompressedSize, 4000);
        EXPECT_EQ(members[0].Ratio, Ratio(4000, members[0].CompressedSize));
        EXPECT_EQ(members[0].Signature, 0x04034B50u);
        EXPECT_GE(members[0].Version, 10);
        EXPECT_EQ(members[1].Name, "empty.txt");
        EXPECT_EQ(members[1].Ratio, 0);
        EXPECT_EQ(members[1].CompressionType, 1) << "zip stores an empty file";
        EXPECT_EQ(CrcHex(members[2].Crc), QString::number(Crc32(low), 16).toUpper());
        EXPECT_LE(CrcHex(members[2].Crc).size(), 4);
        EXPECT_EQ(walk.UncompressedTotal, 4000 + static_cast<int64_t>(low.size()));
        EXPECT_GE(members[0].Year, 2020);
        // Zip keeps DOS times in steps of two seconds, so the seconds are even.
        EXPECT_EQ(members[0].Second % 2, 0);
    }
    ZipWalk stored;
    EXPECT_EQ(Walk(dir / "l-0.zip", stored)[0].Ratio, 0);
}

TEST_F(Listing, DataDescriptorsAndZip64SizesComeFromTheCentralDirectory) {
    const std::string data = testing_support::RandomBytes(50000, 5) + std::string(50000, 'z');
    WriteFile(dir / "big.bin", data);
    WriteFile(dir / "small.txt", "small");
    // Written to a pipe, zip cannot seek back: sizes go into data descriptors.
    ASSERT_EQ(RunProgram({"sh", "-c", "zip -q - big.bin small.txt | cat > streamed.zip"}, dir.Path()), 0);
    Zip({"-fz", "forced64.zip", "big.bin", "small.txt"}, dir.Path());
    for (const char* archive : {"streamed.zip", "forced64.zip"}) {
        ZipWalk walk;
        const std::vector<ZipMember> members = Walk(dir / archive, walk);
        ASSERT_EQ(members.size(), 2u) << archive;
        EXPECT_EQ(members[0].UncompressedSize, 100000) << archive;
        EXPECT_EQ(members[0].Crc, Crc32(data)) << archive;
        // The random half hardly shrinks and the run of 'z' nearly vanishes, so the result lies
        // between 50,000 and 100,000.
        EXPECT_LT(members[0].CompressedSize, 100000);
        EXPECT_GT(members[0].CompressedSize, 50000);
        EXPECT_EQ(members[0].CompressionType, 4) << archive;
        EXPECT_EQ(members[1].UncompressedSize, 5) << archive;
        EXPECT_EQ(members[1].Crc, Crc32("small"));
        EXPECT_TRUE(walk.Failure.isEmpty()) << walk.Failure.toStdString();
    }
}

TEST_F(Listing, GetZipInfoEventsAndTotals) {
    WriteFile(dir / "a.txt", std::string(2000, 'a'));
    WriteFile(dir / "secret.txt", "secret");
    Zip({"-6", "one.zip", "a.txt"}, dir.Path());
    Zip({"-P", "pass", "locked.zip", "secret.txt"}, dir.Path());
    WriteFile(dir / "text.zip", "this is not an archive at all, only text");
    const std::string whole = testing_support::ReadFile(dir / "one.zip");
    // 40 bytes reach past the 30-byte local header and the name a.txt, but the central directory
    // at the end is gone.
    WriteFile(dir / "cut.zip", whole.substr(0, 40));

    QStringList seen;
    QObject::connect(control.get(), &CorvZip::ZipFileInformation,
                     [&](QString& name, int& day, int& month, int& year, int&, int&, int&, QString& crc, int& signature,
                         int&, int& compressed, int& uncompressed, int& ratio, int& type) {
                         // Turns each event into one string. The ratio and the date go in as 1 or
                         // 0, since their exact values depend on zip and on the day.
                         seen << QString("%1 %2 %3 %4 %5 %6 %7")
                                     .arg(name, crc)
                                     .arg(signature)
                                     .arg(uncompressed)
                                     .arg(ratio == Ratio(uncompressed, compressed))
                                     .arg(type)
                                     .arg(year >= 1980 && month >= 1 && day >= 1);
                     });
    ASSERT_TRUE(control->GetZipInfo(Q(dir / "one.zip")));
    EXPECT_EQ(seen, QStringList{"a.txt " + QString::number(Crc32(std::string(2000, 'a')), 16).toUpper() +
                                " 67324752 2000 1 4 1"});
    EXPECT_EQ(control->NumberOfFiles(), 1);
    EXPECT_EQ(control->TotalUncompressedSize(), 2000);
    EXPECT_GT(control->TotalCompressedSize(), 0);

    seen.clear();
    ASSERT_TRUE(control->GetZipInfo(Q(dir / "locked.zip")));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].endsWith(" 0 1")) << "an encrypted member has no level: " << seen[0].toStdString();

    seen.clear();
    EXPECT_TRUE(control->GetZipInfo(Q(dir / "text.zip")));
    EXPECT_EQ(seen, QStringList{});
    // The count of 1 from locked.zip must be gone, though no member was found here.
    EXPECT_EQ(control->NumberOfFiles(), 0);
    EXPECT_EQ(control->TotalUncompressedSize(), 0);
    EXPECT_TRUE(control->GetZipInfo(Q(dir / "cut.zip"))) << "a truncated archive ends the walk";

    // A value set by hand shows whether the failing call touches the count at all.
    control->setNumberOfFiles(7);
    EXPECT_FALSE(control->GetZipInfo(Q(dir / "none.zip")));
    EXPECT_EQ(control->NumberOfFiles(), 7) << "kept when the archive is missing";
}

TEST_F(Listing, TotalsOfHugeClaimsStayAtTheTop) {
    // Three members of a quarter of the 64-bit range or more overflow a plain sum.
    for (const uint64_t claimed : {uint64_t{1} << 62, uint64_t{0x7FFFFFFFFFFFFFFF}, ~uint64_t{0}}) {
        WriteFile(dir / "claims.zip", ClaimingZip64Archive(claimed));
        ZipWalk walk;
        EXPECT_EQ(Walk(dir / "claims.zip", walk).size(), 3u);
        // Two claims of 2^62 already make 2^63, one more than INT64_MAX, and the largest claim
        // would be -1 as a signed number. The total must stop at the top in each case.
        EXPECT_EQ(walk.UncompressedTotal, INT64_MAX) << claimed;
        EXPECT_EQ(walk.CompressedTotal, 0);
        ASSERT_TRUE(control->GetZipInfo(Q(dir / "claims.zip")));
        EXPECT_EQ(control->NumberOfFiles(), 3);
        // The property is capped once more, at the top of the 32-bit range.
        EXPECT_EQ(control->TotalUncompressedSize(), INT32_MAX) << "what the tab shows: " << claimed;
    }
    // Sizes that fit still add up exactly.
    WriteFile(dir / "claims.zip", ClaimingZip64Archive(5000000000));
    // 5,000,000,000 does not fit in 32 bits but is far from the 64-bit limit, so three of them
    // must give exactly 15,000,000,000.
    ZipWalk walk;
    Walk(dir / "claims.zip", walk);
    EXPECT_EQ(walk.UncompressedTotal, 15000000000);
}

TEST_F(Listing, MutatedArchivesNeverCrashOrHang) {
    WriteFile(dir / "a.txt", std::string(3000, 'a'));
    WriteFile(dir / "b.bin", testing_support::RandomBytes(3000, 6));
    Zip({"-6", "plain.zip", "a.txt", "b.bin"}, dir.Path());
    ASSERT_EQ(RunProgram({"sh", "-c", "zip -q - a.txt b.bin | cat > streamed.zip"}, dir.Path()), 0);
    // The fixed seed repeats the same changes in every run of a build, so a failing round can be
    // found again.
    std::mt19937 random(1234);
    int walks = 0;
    for (const char* source : {"plain.zip", "streamed.zip"}) {
        const std::string original = testing_support::ReadFile(dir / source);
        for (int round = 0; round < 1500; ++round) {
            std::string mutated = original;
            const int edits = 1 + static_cast<int>(random() % 8);
            for (int e = 0; e < edits; ++e) {
                // The string does not become empty, as the cut in case 2 keeps at least one byte,
                // so the remainder by its size is defined.
                const size_t at = random() % mutated.size();
                switch (random() % 4) {
                case 0: mutated[at] = static_cast<char>(random()); break;
                case 1: mutated[at] = static_cast<char>(0xFF); break;
                case 2: mutated.resize(at + 1); break;
                default: mutated.insert(at, std::string(1 + random() % 40, static_cast<char>(random()))); break;
                }
            }
            WriteFile(dir / "mutated.zip", mutated);
            ZipWalk walk;
            int members = 0;
            ASSERT_TRUE(WalkZip(Q(dir / "mutated.zip"), [&](const ZipMember&) { ++members; }, walk));
            // A member needs at least a 30-byte header, so 300 bytes allow at most 11 with the one
            // to spare. Many more would mean that the walk goes over the same bytes again.
            EXPECT_LE(members, static_cast<int>(mutated.size() / 30 + 1));
            ++walks;
        }
    }
    EXPECT_EQ(walks, 3000);
}
