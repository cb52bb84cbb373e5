/*
 * Checks the domain file format end to end. DomainFile::write and write_domain_file turn a
 * ListDomain of VolDomains (voxel indices, a name, a colour) into a chain of tagged directories,
 * storing each domain's voxels as a run list. DomainFile::read and read_domain_file parse that
 * back, decoding each run list with decode_runs. Expected bytes are built with helpers such as
 * header, entry, le16, patch32, field, dir_at and file_of_runs, and compared as hex. Reads have
 * two kinds of failure: a file that ends early keeps the domains read before the fault, while a
 * refusal gives a reason. Readers print to stdout, so most tests capture it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>
#include <random>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include "CoreHooks.h"
#include "DomainFile.h"
#include "FileBytes.h"
#include "LgdBytes.h"
#include "ListDomain.h"

namespace {

using Ints = std::vector<int32_t>;

using namespace lgd;

QByteArray read_all(const QString& path)
{
    // The whole file comes back in one array. A file that cannot be opened shows up as a failed
    // expectation, not as an exception.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Reads bytes as a file, with the volume the domains are for.
bool read_bytes(const QByteArray& bytes, ListDomain& into, int64_t voxel_limit = 0, DomainFile* record = nullptr)
{
    // QBuffer needs a non-const QByteArray, so the reader works on this copy and the caller's
    // bytes stay as they were.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    EXPECT_TRUE(buffer.open(QIODevice::ReadOnly));
    DomainFile local;
    // A caller that passes a record can set its decoder beforehand and inspect width, texts, error
    // or refused afterwards. Otherwise a throwaway record is used. A voxel_limit of 0 means no
    // volume is loaded: the tests below then bound the file by its own grid.
    DomainFile& r = record ? *record : local;
    return r.read(buffer, &into, voxel_limit);
}

QByteArray write_list(const ListDomain& list, int w, int h, int d)
{
    // Writes into memory rather than to disk, so the tests can patch or truncate the bytes before
    // reading them back.
    QByteArray out;
    QBuffer buffer(&out);
    EXPECT_TRUE(buffer.open(QIODevice::WriteOnly));
    EXPECT_TRUE(DomainFile(&list, w, h, d).write(buffer));
    return out;
}

ListDomain three_domains_for_colour()
{
    // One domain with voxel 1 listed twice and colour 10, 20, 30, 40. The colour test patches its
    // colour entry.
    ListDomain list;
    list.add(new VolDomain(Ints{0, 1, 1}, "first", Vector(10, 20, 30, 40)));
    return list;
}

class DomainFileTest : public ::testing::Test {
protected:
    // Each test gets its own temporary directory, removed with the fixture, so file names can
    // repeat between tests.
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(name); }
};

TEST_F(DomainFileTest, EmptyListIsTheFixedHeaderAndTexts)
{
    ListDomain list;
    ASSERT_TRUE(write_domain_file(path("empty.lgd"), &list, 4, 4, 4));
    // An empty list still writes the full header and the fixed texts, 199 bytes in all. Comparing
    // with toHex(' ') makes a mismatch print as readable byte listings.
    const QByteArray want = header(4, 4, 4, 146, 0, 0) + texts;
    ASSERT_EQ(want.size(), 199);
    EXPECT_EQ(read_all(path("empty.lgd")).toHex(' '), want.toHex(' '));

    ListDomain back;
    // Reading back a file with no domains succeeds and appends nothing.
    EXPECT_TRUE(read_domain_file(path("empty.lgd"), &back, 4, 4, 4));
    EXPECT_EQ(back.size(), 0u);
}

TEST_F(DomainFileTest, OneDomainFileMatchesTheLayoutByteForByte)
{
    ListDomain list;
    // The voxels are given out of order. The file stores them as a run list, so they read back
    // ascending as {1, 2}.
    list.add(new VolDomain(Ints{2, 1}, "a", Vector(255, 0, 0, 255)));
    ASSERT_TRUE(write_domain_file(path("one.lgd"), &list, 2, 2, 1));

    QByteArray want = header(2, 2, 1, 188, 1, 146);
    le16(want, 3);
    entry(want, 402, 1, 2, 241);
    le16(want, 403); le16(want, 4); le32(want, 1);
    want.append("\xFF\x00\x00\xFF", 4);
    entry(want, 404, 4, 4, 243);
    le32(want, 0);
    want += texts;
    want.append("a\0", 2);
    // The four runs cover the 2 x 2 x 1 grid starting with an inside run: 0 voxels inside, voxel 0
    // outside, voxels 1 and 2 inside, voxel 3 outside.
    for (uint32_t run : {0u, 1u, 2u, 1u})
        le32(want, run);
    ASSERT_EQ(want.size(), 259);
    EXPECT_EQ(read_all(path("one.lgd")).toHex(' '), want.toHex(' '));

    ListDomain back;
    DomainFile record;
    // Reading the expected bytes, not the written file, checks the reader against the layout
    // itself. The record then also gives the grid and the fixed text fields.
    EXPECT_TRUE(read_bytes(want, back, 0, &record));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back.domains[0]->name, "a");
    EXPECT_EQ(back.domains[0]->voxels, (Ints{1, 2}));
    EXPECT_EQ(back.domains[0]->colour.x, 255);
    EXPECT_EQ(back.domains[0]->colour.w, 255);
    EXPECT_EQ(record.width, 2);
    EXPECT_EQ(record.depth, 1);
    EXPECT_EQ(record.date, "yyyy:mm:dd hh:mm:ss");
    EXPECT_EQ(record.artist, "kree");
    EXPECT_EQ(record.source, "source");
}

TEST_F(DomainFileTest, RoundTripKeepsOrderNamesColoursAndRepeats)
{
    const int w = 4, h = 3, d = 2, n = w * h * d;
    ListDomain list;
    list.add(new VolDomain(Ints{}, "empty", Vector(1, 2, 3, 4)));
    // Colour components are stored as whole bytes with the fraction dropped: 255.9 reads back as
    // 255 and 0.5 as 0. Voxel 5 stays repeated.
    list.add(new VolDomain(Ints{5, 5, 6, n - 1}, "repeats", Vector(255.9f, 0.5f, 128, 77)));
    list.add(new VolDomain(Ints{0, 1, 2, 3}, "start", Vector(0, 0, 255, 255)));
    Ints all(n);
    std::iota(all.begin(), all.end(), 0);
    list.add(new VolDomain(all, "everything", Vector(9, 9, 9, 9)));

    ASSERT_TRUE(write_domain_file(path("rt.lgd"), &list, w, h, d));
    ListDomain back;
    // A read appends after what the list already holds, so the file's domains start at index 1.
    back.add(new VolDomain("already there"));
    ASSERT_TRUE(read_domain_file(path("rt.lgd"), &back, w, h, d));
    ASSERT_EQ(back.size(), 5u);
    EXPECT_EQ(back.domains[0]->name, "already there");
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(back.domains[i + 1]->name, list.domains[i]->name);
        EXPECT_EQ(back.domains[i + 1]->voxels, list.domains[i]->voxels);
    }
    const Vector c = back.domains[2]->colour;
    EXPECT_EQ(c.x, 255);
    EXPECT_EQ(c.y, 0);
    EXPECT_EQ(c.z, 128);
    EXPECT_EQ(c.w, 77);
}

TEST(DomainRuns, RandomMultisetsDecodeToThemselves)
{
    std::mt19937 rng(11);
    for (int trial = 0; trial < 300; ++trial) {
        // Random grids of 1 to 200 voxels with up to 30 random indices. Some trials add the last
        // voxel, and some add a repeated one.
        const int n = 1 + int(rng() % 200);
        Ints v(rng() % 30);
        for (int32_t& x : v)
            x = int32_t(rng() % unsigned(n));
        if (trial % 3 == 0)
            v.push_back(n - 1);                 // the last voxel
        if (!v.empty() && trial % 2 == 0)
            v.push_back(v[rng() % v.size()]);   // a repeat
        const VolDomain dom(v, "d");
        // The grid is given as n x 1 x 1, so run_lengths and decode_runs agree on a single row of
        // n voxels.
        const Ints runs = dom.run_lengths(n, 1, 1);
        // back starts non-empty to show that decode_runs replaces the output rather than
        // appending. The result is compared with dom.voxels, the order the domain keeps, not with
        // v.
        Ints back{123};
        ASSERT_TRUE(decode_runs(runs, true, n, back)) << ::testing::PrintToString(runs);
        EXPECT_EQ(back, dom.voxels) << ::testing::PrintToString(runs);
    }

    Ints out;
    // Outside first: voxels 0 and 1 are skipped, then 2, 3 and 4 are taken, then one more is
    // skipped. That covers 6 of the 10 voxels, and the rest of the grid is left unlisted.
    EXPECT_TRUE(decode_runs(Ints{2, 3, 1}, false, 10, out));   // outside first
    EXPECT_EQ(out, (Ints{2, 3, 4}));
}

TEST(DomainRuns, RefusesRunsThatLeaveTheVolume)
{
    const int32_t big = std::numeric_limits<int32_t>::max();
    // Each list is checked against a grid of 10 voxels with the first run inside. For example, {0,
    // 9, 2} skips voxels 0 to 8 and then takes 9 and 10, one past the end.
    const std::vector<Ints> bad = {
        {11},                          // past the end
        {0, 9, 2},                     // ends one past the last voxel
        {0, -1, 1},                    // steps before voxel 0
        {8, -8, 8, -8, 8, -8},         // revisits more than repeats can
        {0, 5, 2, -4, 1},              // steps back behind voxels already listed
        {3, -1, 0, -1, 2},             // a repeat of a repeat that steps back
        {big, big, big},               // overflows a 32-bit counter
        {0, big, 1},
        {1, big, 0, big, 1},
    };
    for (const Ints& runs : bad) {
        Ints out{7};
        // A refused list leaves the output empty, even though it started with one element.
        EXPECT_FALSE(decode_runs(runs, true, 10, out)) << ::testing::PrintToString(runs);
        EXPECT_TRUE(out.empty());
    }
}

TEST(DomainRuns, AListIsAscendingAndWithinItsBudget)
{
    // Repeats are kept in place, so the list needs no sort.
    Ints out;
    // Steps: 0 voxels in, skip 0 and 1, take 2 and 3, an outside run of -1 steps back to 3, take 3
    // again, skip 3 more. So a step back followed by an inside run gives a repeat.
    EXPECT_TRUE(decode_runs(Ints{0, 2, 2, -1, 1, 3}, true, 10, out));
    EXPECT_EQ(out, (Ints{2, 3, 3}));
    // max_voxels bounds the list whatever the grid allows.
    EXPECT_TRUE(decode_runs(Ints{0, 2, 5, 3}, true, 10, out, 5));
    EXPECT_EQ(out.size(), 5u);
    EXPECT_FALSE(decode_runs(Ints{0, 2, 5, 3}, true, 10, out, 4));
    EXPECT_TRUE(out.empty());
}

// The voxels a run list holds: its inside runs added up.
uint64_t voxels_of(const Ints& runs)
{
    // Adds the even-indexed runs, which are the inside ones when the list starts inside as
    // file_of_runs files do. A negative run counts as zero, so a step back adds nothing here.
    uint64_t n = 0;
    for (std::size_t i = 0; i < runs.size(); i += 2)
        n += uint64_t(std::max(runs[i], 0));
    return n;
}

TEST_F(DomainFileTest, DecodedVoxelsAreBoundByTheVolumeOrWithoutOneByTheLargestGridAndABudget)
{
    // With a volume each domain holds at most its voxels plus the repeats
    // its runs can make (one per step back of one voxel); the whole file is
    // bound by the memory (below). With none the file's grid is at most
    // what a volume can be, and its domains together hold at most the
    // budget.
    const int32_t budget = int32_t(DomainFile::voxels_without_volume);
    // 262,144 and 16,777,216 voxels.
    const int32_t n64 = 64 * 64 * 64, n256 = 256 * 256 * 256;
    struct File {
        uint16_t w, h, d;
        std::vector<Ints> domains;
    };
    struct Row {
        const char* what;
        int side;             // of the cubic volume loaded; 0: none
        File at_bound, past;  // the first reads, the second is refused
        const char* reason;   // in the refusal
    };
    const std::vector<Row> rows = {
        {"no volume, the budget over the file", 0, {2048, 2048, 16, {{budget - 1, 1}, {0, budget - 1, 1, 0}}},
         {2048, 2048, 16, {{budget - 1, 1}, {0, budget - 2, 2, 0}}}, "more than 67108864 voxels"},
        {"no volume, the grid", 0, {2048, 1, 1, {{2048, 0}}}, {2049, 1, 1, {{2049, 0}}}, "2049 x 1 x 1"},
        {"64^3", 64, {64, 64, 64, {{n64, -1, 1, 0}, {n64, -1, 1, 0}}}, {64, 64, 64, {{n64, -2, 2, 0}}},
         "steps back"},
        {"64^3, past the grid", 64, {64, 64, 64, {{0, n64 - 1, 1, 0}}}, {64, 64, 64, {{0, n64, 1, 0}}},
         "lies outside"},
        {"256^3", 256, {256, 256, 256, {{n256, -1, 1, 0}}}, {256, 256, 256, {{n256, -2, 2, 0}}}, "steps back"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const bool reads : {true, false}) {
            const File& f = reads ? row.at_bound : row.past;
            // Each file is written to disk because read_domain_file reads from a path.
            ASSERT_TRUE(write_file_bytes(path("bound.lgd"), file_of_runs(f.w, f.h, f.d, f.domains)));
            ListDomain list;
            VolDomain* kept = new VolDomain(Ints{0}, "kept");
            list.add(kept);
            QString reason;
            testing::internal::CaptureStdout();
            // row.side of 0 gives a 0 x 0 x 0 volume, the case of no volume loaded.
            const bool ok = read_domain_file(path("bound.lgd"), &list, row.side, row.side, row.side, &reason);
            const std::string printed = testing::internal::GetCapturedStdout();
            EXPECT_EQ(ok, reads) << reason.toStdString();
            if (reads) {
                ASSERT_EQ(list.size(), 1 + f.domains.size());
                for (std::size_t k = 0; k < f.domains.size(); ++k)
                    EXPECT_EQ(list.domains[k + 1]->size(), voxels_of(f.domains[k])) << k;
            } else {
                // A refusal appends nothing: the list holds only the domain that was there before,
                // and it is the same object, not a copy.
                ASSERT_EQ(list.size(), 1u);
                EXPECT_EQ(list.domains[0], kept);
                EXPECT_NE(reason.indexOf(row.reason), -1) << reason.toStdString();
                // The reason is also printed with a "Domain file: " prefix.
                EXPECT_NE(printed.find("Domain file: " + reason.toStdString()), std::string::npos) << printed;
            }
        }
    }

    // Twenty whole-volume domains, as twenty fills of a 64^3 volume leave
    // them, read back equal with the volume and without one.
    ListDomain twenty;
    Ints all(n64);
    std::iota(all.begin(), all.end(), 0);
    for (int i = 0; i < 20; ++i)
        twenty.add(new VolDomain(all, "default[" + std::to_string(i + 2) + "]", Vector(255, 0, 0, 255)));
    ASSERT_TRUE(write_domain_file(path("twenty.lgd"), &twenty, 64, 64, 64));
    for (const int side : {64, 0}) {
        SCOPED_TRACE(side);
        ListDomain back;
        ASSERT_TRUE(read_domain_file(path("twenty.lgd"), &back, side, side, side));
        ASSERT_EQ(back.size(), 20u);
        for (std::size_t i = 0; i < 20; ++i) {
            EXPECT_EQ(back.domains[i]->name, twenty.domains[i]->name);
            EXPECT_EQ(back.domains[i]->voxels, all);
        }
    }
}

TEST_F(DomainFileTest, WithAVolumeTheWholeFileTakesAtMostAQuarterOfTheMemory)
{
    // Every directory may name the same run list, so a file of a few
    // kilobytes can ask for gigabytes; its indices, 4 bytes a voxel, are
    // bound by a quarter of the machine's memory.
    const int32_t n256 = 256 * 256 * 256, half = 256 * 256 * 128;
    // Decimal gigabytes, as the reasons print them.
    const uint64_t GB = 1000000000;
    struct Row {
        const char* what;
        uint16_t w, h, d;      // of the file and of the volume loaded
        std::vector<Ints> domains;
        uint32_t repeat;       // directories naming each run list
        uint64_t memory;
        const char* reason;    // null: the file reads
    };
    const std::vector<Row> rows = {
        {"a hundred directories, one run list (3.4 GB)", 256, 256, 128, {{half}}, 100, 4 * GB,
         "the domains would need 3.4 GB; at most 1.0 GB may be used"},
        {"the same on a larger machine", 256, 256, 128, {{half}}, 100, 16 * GB, nullptr},
        {"twenty whole volumes (1.3 GB)", 256, 256, 256, {{n256}}, 20, 8 * GB, nullptr},
        {"the same on a smaller machine", 256, 256, 256, {{n256}}, 20, 4 * GB,
         "the domains would need 1.4 GB; at most 1.0 GB may be used"},
        // A quarter of 16016 bytes is 4004: room for 1000 indices and the
        // names "d0" and "d1".
        {"at the bound", 16, 16, 16, {{600}, {0, 100, 400}}, 1, 16016, nullptr},
        {"one voxel past it", 16, 16, 16, {{600}, {0, 100, 401}}, 1, 16016,
         "the domains would need 0.1 GB; at most 0.0 GB may be used"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // row.repeat makes that many consecutive directories name the same run list, so the file
        // stays small while the decoded lists multiply.
        ASSERT_TRUE(write_file_bytes(path("many.lgd"), file_of_runs(row.w, row.h, row.d, row.domains, row.repeat)));
        ListDomain list;
        VolDomain* kept = new VolDomain(Ints{0}, "kept");
        list.add(kept);
        QString reason;
        testing::internal::CaptureStdout();
        const bool ok = read_domain_file(path("many.lgd"), &list, row.w, row.h, row.d, &reason, row.memory);
        // The printed text is captured only to keep it out of the test output.
        testing::internal::GetCapturedStdout();
        if (row.reason) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(reason.toStdString(), row.reason);
            ASSERT_EQ(list.size(), 1u);
            EXPECT_EQ(list.domains[0], kept);
            continue;
        }
        ASSERT_TRUE(ok) << reason.toStdString();
        EXPECT_TRUE(reason.isEmpty());
        // Domain k + 1 comes from run list k / repeat, because the directories naming one run list
        // follow each other.
        ASSERT_EQ(list.size(), 1 + row.domains.size() * row.repeat);
        for (std::size_t k = 0; k + 1 < list.size(); ++k)
            EXPECT_EQ(list.domains[k + 1]->size(), voxels_of(row.domains[k / row.repeat])) << k;
    }
}

// A name is read as long as its entry says, up to the end of the file, and
// every directory may name the same one: the names count with the indices.
TEST_F(DomainFileTest, TheNamesCountInTheBoundToo)
{
    ListDomain named;
    for (int k = 0; k < 20; ++k)
        named.add(new VolDomain(Ints{k}, std::string(10000, char('a' + k))));
    ASSERT_TRUE(write_domain_file(path("names.lgd"), &named, 4, 4, 4));
    // 20 indices and 200,000 bytes of names: a quarter of 1 MB holds them,
    // a quarter of 400 kB does not.
    for (const uint64_t memory : {uint64_t(1000000), uint64_t(400000)}) {
        SCOPED_TRACE(memory);
        ListDomain list;
        QString reason;
        testing::internal::CaptureStdout();
        const bool ok = read_domain_file(path("names.lgd"), &list, 4, 4, 4, &reason, memory);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, memory == 1000000) << reason.toStdString();
        // With nothing in the list beforehand, a refusal leaves it empty.
        EXPECT_EQ(list.size(), ok ? 20u : 0u);
        if (!ok) {
            EXPECT_EQ(reason.toStdString(), "the domains would need 0.1 GB; at most 0.0 GB may be used");
        }
    }
}

TEST(DomainFileRead, RunningOutOfMemoryRefusesTheFileAndSaysSo)
{
    // The second of two domains cannot be decoded: not an early end, and
    // not a domain outside the volume.
    const QByteArray bytes = file_of_runs(4, 4, 4, {{2}, {3}});
    DomainFile record;
    // The decoder hook has the same parameters as decode_runs. It forwards every run list except
    // the second domain's, where it throws as an allocation failure would.
    record.decoder = [](const Ints& runs, bool inside_first, int64_t limit, Ints& voxels, uint64_t most) {
        if (runs == Ints{3})
            throw std::bad_alloc();
        return decode_runs(runs, inside_first, limit, voxels, most);
    };
    ListDomain list;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(read_bytes(bytes, list, 64, &record));
    testing::internal::GetCapturedStdout();
    // The failure counts as a refusal with its own reason, not as an early end of the file.
    EXPECT_TRUE(record.refused);
    EXPECT_EQ(record.error, "there is not enough memory for the domains");
}

TEST(DomainFileRead, NoIndexReachesPastWhatInt32Holds)
{
    // 2048 x 2048 x 513 voxels: a volume the program may load, more than
    // 32-bit indices reach. Nothing of that size is allocated here.
    const int64_t voxels = int64_t(2048) * 2048 * 513;
    // 2,147,483,647, the largest index a domain can hold.
    const int32_t last = std::numeric_limits<int32_t>::max();
    struct Row {
        const char* what;
        Ints runs;
        Ints read;    // when the file reads
        bool reads;
    };
    // {0, last, 1} skips voxels 0 to last - 1 and takes voxel last. The second row then skips
    // voxel last and takes last + 1. The third takes last and last + 1.
    const std::vector<Row> rows = {
        {"the last voxel an index reaches", {0, last, 1}, {last}, true},
        {"the voxel after it", {0, last, 0, 1, 1}, {}, false},
        {"a run across it", {0, last, 2}, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QByteArray bytes = file_of_runs(2048, 2048, 513, {row.runs});
        // Each list is read once against a loaded volume larger than int32 reaches and once
        // against the file's own grid (limit 0). The result must be the same both ways.
        for (const int64_t limit : {voxels, int64_t(0)}) {
            SCOPED_TRACE(limit ? "with the volume" : "with the file's grid");
            ListDomain list;
            DomainFile record;
            testing::internal::CaptureStdout();
            const bool ok = read_bytes(bytes, list, limit, &record);
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(ok, row.reads) << record.error;
            if (row.reads) {
                ASSERT_EQ(list.size(), 1u);
                EXPECT_EQ(list.domains[0]->voxels, row.read);
            } else {
                EXPECT_TRUE(record.refused);
                EXPECT_EQ(record.error, "domain \"d0\" reaches past voxel 2147483647, beyond what a domain can index");
            }
        }
    }
}

TEST(DomainFileRead, AColourOfFourOneByteElementsIsRead)
{
    const ListDomain src = three_domains_for_colour();
    QByteArray bytes = write_list(src, 2, 2, 2);
    // The colour entry of domain 0 is patched to say four elements of one byte. The malformed test
    // shows that other size and count pairs stop the reading.
    patch16(bytes, field(0, 1, 2), 1);
    patch32(bytes, field(0, 1, 4), 4);
    ListDomain list;
    // The voxel limit 8 is the 2 x 2 x 2 grid the file was written for.
    EXPECT_TRUE(read_bytes(bytes, list, 8));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.domains[0]->colour.x, 10.0f);
    EXPECT_EQ(list.domains[0]->colour.w, 40.0f);
    EXPECT_EQ(list.domains[0]->voxels, (Ints{0, 1, 1}));
}

TEST_F(DomainFileTest, ReaderBehaviours)
{
    ListDomain list;
    // A missing file fails and leaves the list untouched.
    EXPECT_FALSE(read_domain_file(path("missing.lgd"), &list));
    EXPECT_EQ(list.size(), 0u);

    // Eight bytes whose first-directory offset, the field the malformed test patches at byte 4, is
    // zero: a chain with no directories, read as success with no domains.
    QByteArray no_dirs("ll69\0\0\0\0", 8);
    EXPECT_TRUE(read_bytes(no_dirs, list));
    EXPECT_EQ(list.size(), 0u);

    // An unknown tag is reported and skipped; high bytes of short values ignored.
    // Header entry 10 (the domain count) becomes tag 500.
    ListDomain one;
    one.add(new VolDomain(Ints{3}, "x", Vector(1, 2, 3, 4)));
    QByteArray file = write_list(one, 2, 2, 2);
    // Header entries are 12 bytes each, starting at byte 10, with the tag first.
    patch16(file, 10 + 10 * 12, 500);
    // The value field of entry 0 gets 0xABCD0002, and the width still reads as 2.
    patch32(file, 10 + 0 * 12 + 8, 0xABCD0002);
    DomainFile record;
    testing::internal::CaptureStdout();
    // This list is the one the two checks above left empty, so the file's single domain is its
    // only one.
    EXPECT_TRUE(read_bytes(file, list, 0, &record));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "TAG unknown.....\n");
    EXPECT_EQ(record.width, 2);
    EXPECT_EQ(record.software, "software");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.domains[0]->voxels, (Ints{3}));
}

// Three domains: header directory, then directories at 146, 188 and 230.
ListDomain three_domains()
{
    ListDomain list;
    list.add(new VolDomain(Ints{0, 1, 1}, "first", Vector(10, 20, 30, 40)));
    list.add(new VolDomain(Ints{7}, "second", Vector(50, 60, 70, 80)));
    list.add(new VolDomain(Ints{2, 5}, "third", Vector(90, 100, 110, 120)));
    return list;
}

// Takes `limit` bytes, then writes nothing more.
class ShortDevice : public QIODevice {
public:
    // Unbuffered, so each write by the writer reaches writeData at once and a short write shows up
    // at the call that made it.
    explicit ShortDevice(qint64 limit) : limit_(limit) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override
    {
        // Takes what still fits under the limit. Once nothing fits it returns -1, which QIODevice
        // reports as a write error.
        const qint64 taken = std::min(length, limit_ - written_);
        written_ += taken;
        return taken > 0 ? taken : -1;
    }

private:
    qint64 limit_, written_ = 0;
};

TEST(DomainFileWrite, AWriteThatFallsShortIsAFailure)
{
    const ListDomain src = three_domains();
    const QByteArray good = write_list(src, 2, 2, 2);
    // Every room smaller than the full file must fail, from 0 bytes up to one byte short. Room for
    // exactly the file succeeds, so no write result goes unchecked.
    for (qint64 limit = 0; limit < good.size(); ++limit) {
        ShortDevice device(limit);
        EXPECT_FALSE(DomainFile(&src, 2, 2, 2).write(device)) << "room for " << limit << " bytes";
    }
    ShortDevice roomy(good.size());
    EXPECT_TRUE(DomainFile(&src, 2, 2, 2).write(roomy));
}

TEST(DomainFileMalformed, NothingCrashesOrReadsOutsideTheFile)
{
    const ListDomain src = three_domains();
    const QByteArray good = write_list(src, 2, 2, 2);
    // Used as an offset or count far past a file of a few hundred bytes.
    const uint32_t huge = 0xFFFFFFFFu;

    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
        // Domains appended before reading stopped. DomainFile::read leaves them in the list for a
        // refusal too, as the last two cases show.
        std::size_t domains_kept;   // read before the reading ended
        bool refused = false;       // otherwise the file ended early
    };
    const std::vector<Case> cases = {
        {"first directory past the end", [&](QByteArray& b) { patch32(b, 4, huge - 8); }, 0},
        {"header entry count past the end", [](QByteArray& b) { patch16(b, 8, 0xFFFF); }, 0},
        {"text count huge", [&](QByteArray& b) { patch32(b, 10 + 5 * 12 + 4, huge); }, 0},
        {"text offset past the end", [&](QByteArray& b) { patch32(b, 10 + 9 * 12 + 8, huge); }, 0},
        {"chain loops to itself", [](QByteArray& b) { patch32(b, dir_at(1) + 38, dir_at(1)); }, 2},
        {"chain loops to the header", [](QByteArray& b) { patch32(b, dir_at(2) + 38, 8); }, 3},
        {"next directory past the end", [&](QByteArray& b) { patch32(b, dir_at(0) + 38, huge); }, 1},
        {"name count huge", [&](QByteArray& b) { patch16(b, field(1, 0, 2), 0xFFFF);
                                                  patch32(b, field(1, 0, 4), huge); }, 1},
        {"name offset past the end", [&](QByteArray& b) { patch32(b, field(1, 0, 8), huge); }, 1},
        {"run count huge", [&](QByteArray& b) { patch32(b, field(1, 2, 4), huge); }, 1},
        {"run count one too many", [&](QByteArray& b) { patch32(b, field(2, 2, 4), 7); }, 2},
        {"run offset past the end", [&](QByteArray& b) { patch32(b, field(0, 2, 8), huge); }, 0},
        {"colour of element size 1, count 1", [](QByteArray& b) { patch16(b, field(1, 1, 2), 1); }, 1},
        {"colour of element size 4, count 2", [](QByteArray& b) { patch32(b, field(1, 1, 4), 2); }, 1},
        {"runs of element size 2", [](QByteArray& b) { patch16(b, field(1, 2, 2), 2); }, 1},
        {"unexpected tag first", [](QByteArray& b) { patch16(b, field(1, 0, 0), 999); }, 1},
        {"run past the volume", [&](QByteArray& b) {
             // Reads the second domain's run-list offset from the file, then makes its first run
             // 0x7FFFFFFF voxels, far past the 8-voxel grid.
             const int runs_at = int(qFromLittleEndian<quint32>(b.constData() + field(1, 2, 8)));
             patch32(b, runs_at, 0x7FFFFFFF); }, 1, true},
        {"runs revisiting the volume", [&](QByteArray& b) {
             const int runs_at = int(qFromLittleEndian<quint32>(b.constData() + field(2, 2, 8)));
             // The third domain's runs become 8, -8, 8, -8, 8, -8, revisiting the grid more often
             // than repeats allow.
             for (int i = 0; i < 6; ++i)
                 patch32(b, runs_at + 4 * i, i % 2 ? uint32_t(-8) : 8u); }, 2, true},
    };
    for (const Case& c : cases) {
        QByteArray bytes = good;
        c.damage(bytes);
        ListDomain list;
        DomainFile record;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(read_bytes(bytes, list, 8, &record)) << c.what;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(list.size(), c.domains_kept) << c.what;
        EXPECT_EQ(record.refused, c.refused) << c.what << ": " << record.error;
        // Whatever was kept must equal a source domain by name and voxels, so no half-read domain
        // is appended.
        for (const VolDomain* d : list.domains) {
            const auto same = std::find_if(src.domains.begin(), src.domains.end(),
                                           [&](const VolDomain* s) { return s->name == d->name; });
            ASSERT_NE(same, src.domains.end()) << c.what;
            EXPECT_EQ(d->voxels, (*same)->voxels) << c.what;
        }
    }
}

TEST(DomainFileMalformed, EveryTruncationFailsCleanly)
{
    const ListDomain src = three_domains();
    const QByteArray good = write_list(src, 2, 2, 2);
    ListDomain whole;
    ASSERT_TRUE(read_bytes(good, whole, 8));
    ASSERT_EQ(whole.size(), 3u);
    // Every proper prefix of a valid file, including the empty one, fails to read. It may keep at
    // most the three domains the whole file has.
    for (int len = 0; len < good.size(); ++len) {
        ListDomain list;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(read_bytes(good.left(len), list, 8)) << len;
        testing::internal::GetCapturedStdout();
        EXPECT_LE(list.size(), 3u);
    }
}

TEST_F(DomainFileTest, ADomainOutsideTheVolumeRefusesTheFileAndOtherSizesWarn)
{
    ListDomain list;
    list.add(new VolDomain(Ints{1}, "inside"));
    // Voxel 40 fits the 4 x 4 x 4 grid of 64 voxels but not a 2 x 2 x 2 volume of 8.
    list.add(new VolDomain(Ints{2, 40}, "made on a larger grid"));
    list.add(new VolDomain(Ints{3}, "also inside"));
    ASSERT_TRUE(write_domain_file(path("big.lgd"), &list, 4, 4, 4));

    std::vector<QString> warnings;
    const auto saved = core_hooks().warning_box;
    core_hooks().warning_box = [&](const QString&, const QString& text) { warnings.push_back(text); };

    // A domain outside the volume refuses the file: nothing is appended and
    // the reason names the domain and the two grids.
    ListDomain small;
    small.add(new VolDomain(Ints{0}, "there before"));
    QString reason;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(read_domain_file(path("big.lgd"), &small, 2, 2, 2, &reason));
    // The refusal is printed, and it names the domain.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("made on a larger grid"), std::string::npos);
    ASSERT_EQ(small.size(), 1u);
    EXPECT_EQ(small.domains[0]->name, "there before");
    EXPECT_NE(reason.indexOf("\"made on a larger grid\" lies outside"), -1) << reason.toStdString();
    EXPECT_NE(reason.indexOf("made for a volume of 4 x 4 x 4 voxels; this volume has 2 x 2 x 2"), -1);
    // A refusal explains itself in the reason, not in a warning box.
    EXPECT_TRUE(warnings.empty());

    ListDomain same;
    EXPECT_TRUE(read_domain_file(path("big.lgd"), &same, 4, 4, 4));
    EXPECT_EQ(same.size(), 3u);
    EXPECT_TRUE(warnings.empty());

    ListDomain other;
    // A file made for another grid still reads when every voxel lies inside the volume, with one
    // warning box about the two sizes.
    EXPECT_TRUE(read_domain_file(path("big.lgd"), &other, 8, 8, 8));
    EXPECT_EQ(other.size(), 3u);
    EXPECT_EQ(warnings.size(), 1u);

    // The saved hook is put back so later tests see the usual warning box.
    core_hooks().warning_box = saved;
}

TEST_F(DomainFileTest, AFileThatEndsEarlyGivesTheDomainsReadBeforeTheFault)
{
    const ListDomain src = three_domains();
    const QByteArray good = write_list(src, 2, 2, 2);
    // The second domain's run-list offset, read from the written bytes so the damage lands on real
    // data.
    const int second_runs = int(qFromLittleEndian<quint32>(good.constData() + field(1, 2, 8)));
    struct Row {
        const char* what;
        std::function<void(QByteArray&)> damage;
        int side;                      // of the volume loaded
        std::vector<std::string> read; // empty: the list is left as it was
        std::string reason;
    };
    // For another grid this text goes at the end of the reason, and no warning box is shown.
    const std::string sizes = "\nThe domain file was made for a volume of 2 x 2 x 2 voxels; this volume has 4 x 4 x 4."
                              " Its domains may lie on other voxels.";
    const std::vector<Row> rows = {
        {"the second directory under an unknown tag", [](QByteArray& b) { patch16(b, field(1, 2, 0), 999); }, 2,
         {"first"}, "malformed: a domain directory with unexpected tags"},
        {"cut short inside the second run list", [&](QByteArray& b) { b.truncate(second_runs + 2); }, 2,
         {"first"}, "malformed: a run list outside the file"},
        {"the second directory outside the file", [](QByteArray& b) { patch32(b, dir_at(0) + 38, 0xFFFFFFF0u); },
         2, {"first"}, "malformed: a directory outside the file"},
        {"the chain looping back", [](QByteArray& b) { patch32(b, dir_at(1) + 38, dir_at(0)); }, 2,
         {"first", "second"}, "malformed: the directory chain loops"},
        {"the third run list cut short, for another grid", [](QByteArray& b) { b.chop(4); }, 4,
         {"first", "second"}, "malformed: a run list outside the file" + sizes},
        {"the first directory under an unknown tag", [](QByteArray& b) { patch16(b, field(0, 0, 0), 999); }, 2,
         {}, "malformed: a domain directory with unexpected tags"},
        {"the second domain past the volume, a refusal", [&](QByteArray& b) { patch32(b, second_runs, 9); }, 2,
         {}, "domain \"second\" lies outside the volume or steps back over its voxels"},
    };
    std::vector<QString> warnings;
    const auto saved = core_hooks().warning_box;
    core_hooks().warning_box = [&](const QString&, const QString& text) { warnings.push_back(text); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QByteArray bytes = good;
        row.damage(bytes);
        ASSERT_TRUE(write_file_bytes(path("early.lgd"), bytes));
        ListDomain list;
        list.add(new VolDomain(Ints{0}, "there before"));
        QString reason;
        testing::internal::CaptureStdout();
        const bool ok = read_domain_file(path("early.lgd"), &list, row.side, row.side, row.side, &reason);
        testing::internal::GetCapturedStdout();
        // A file that ends early still succeeds when at least one domain was read. The reason then
        // holds the fault.
        EXPECT_EQ(ok, !row.read.empty());
        EXPECT_EQ(reason.toStdString(), row.reason);
        ASSERT_EQ(list.size(), 1 + row.read.size());
        EXPECT_EQ(list.domains[0]->name, "there before");
        for (std::size_t k = 0; k < row.read.size(); ++k) {
            EXPECT_EQ(list.domains[k + 1]->name, row.read[k]);
            EXPECT_EQ(list.domains[k + 1]->voxels, src.domains[k]->voxels);
        }
    }
    EXPECT_TRUE(warnings.empty());   // the other grid is told in the reason
    core_hooks().warning_box = saved;
}

TEST_F(DomainFileTest, OnlyCompressionAndPhotometricOneAreWritten)
{
    const ListDomain list = three_domains();
    // Compression 1 with photometric 1 writes the same bytes as the plain writer.
    ASSERT_TRUE(write_domain_file_ex(path("ex.lgd"), &list, 2, 2, 2, 1, 1));
    ASSERT_TRUE(write_domain_file(path("plain.lgd"), &list, 2, 2, 2));
    EXPECT_EQ(read_all(path("ex.lgd")), read_all(path("plain.lgd")));
    const std::pair<int, int> refused[] = {{2, 1}, {1, 0}, {0, 1}, {1, 2}, {32773, 1}};
    for (const auto& [compression, photometric] : refused) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(write_domain_file_ex(path("refused.lgd"), &list, 2, 2, 2, compression, photometric))
            << compression << " " << photometric;
        testing::internal::GetCapturedStdout();
        // A refused pair creates no file at all.
        EXPECT_FALSE(QFile::exists(path("refused.lgd")));
    }
}

TEST_F(DomainFileTest, FailedWritesReportFailureAndKeepTheOldFile)
{
    ListDomain list = three_domains();
    // A path inside a directory that does not exist fails.
    EXPECT_FALSE(write_domain_file(path("no/such/dir/x.lgd"), &list, 2, 2, 2));

    ASSERT_TRUE(write_domain_file(path("keep.lgd"), &list, 2, 2, 2));
    const QByteArray before = read_all(path("keep.lgd"));
    testing::internal::CaptureStdout();
    // Both grids are refused. The check below shows that the file already there keeps its bytes
    // when a write fails.
    EXPECT_FALSE(write_domain_file(path("keep.lgd"), &list, 70000, 2, 2));
    EXPECT_FALSE(write_domain_file(path("keep.lgd"), &list, 2048, 2048, 1024));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(read_all(path("keep.lgd")), before);
}

} // namespace
