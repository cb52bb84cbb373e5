// The RAW and slice-folder loads give the same bytes on one thread and on eight.
#include <string>
#include <vector>

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "CoreHookCapture.h"
#include "SyntheticVolumes.h"
#include "ThreadCount.h"
#include "VolIO.h"

namespace {

// Copies the volume's whole block, padding included, byte_count() bytes from voxels. The result
// outlives the Volume built inside with_threads, and two runs compare with one EXPECT_EQ.
std::vector<unsigned char> bytes(const Volume& v) { return {v.voxels, v.voxels + v.byte_count()}; }

// Each case writes one RAW pair of this size and channel count. It is loaded once per mode, in the
// listed order, into the same volume, so each later load starts from what the earlier ones left.
struct RawCase {
    int channels;
    int w, h, d;            // data; the grid pads each to the next size up
    std::vector<int> modes; // loaded in turn into one volume
};

TEST(ThreadCountLoad, RawLoadsGiveTheSameBytesOnOneAndEightThreads)
{
    CoreHookCapture hooks;
    QTemporaryDir dir;
    const RawCase cases[] = {
        {1, 50, 37, 45, {CHANNEL_RGBA}},
        {1, 50, 37, 45, {CHANNEL_RED, CHANNEL_GREEN, CHANNEL_BLUE, CHANNEL_GREY}},
        {4, 64, 64, 40, {CHANNEL_RGBA}},   // fills the grid's slices: read in place
        {4, 33, 64, 70, {CHANNEL_RED, CHANNEL_BLUE}},
        {6, 31, 29, 66, {CHANNEL_RGBA, CHANNEL_GREEN}},
        {6, 31, 29, 66, {CHANNEL_GREEN}},
    };
    int n = 0;
    for (const RawCase& c : cases) {
        // n numbers the files v0.dat, v1.dat and so on; after the increment, n - 1 names the case
        // in the failure message below.
        const std::string name = (dir.path() + "/v" + QString::number(n++) + ".dat").toStdString();
        ASSERT_TRUE(write_raw_pair(name, c.w, c.h, c.d, c.channels,
                                   make_synthetic_data(SyntheticKind::Noise, c.w, c.h, c.d, c.channels, 5)));
        // Each run builds a new Volume and VolIO inside with_threads. The one-thread and
        // eight-thread loads therefore start from the same empty state, and only the thread count
        // differs between them.
        auto loaded = [&](int threads) {
            return with_threads(threads, [&] {
                Volume v;
                VolIO io;
                io.volume = &v;
                for (int mode : c.modes)
                    EXPECT_TRUE(io.load_RAW(QString::fromStdString(name), mode));
                return bytes(v);
            });
        };
        const std::vector<unsigned char> one = loaded(1);
        EXPECT_EQ(one, loaded(8)) << "case " << n - 1;
    }
}

TEST(ThreadCountLoad, CancelledRawLoadKeepsZerosBeyondTheSlicesRead)
{
    CoreHookCapture hooks;
    hooks.cancel_after = 3;
    QTemporaryDir dir;
    const std::string name = (dir.path() + "/c.dat").toStdString();
    // Every data byte is 200, so a voxel that was read shows 200 in red and one left unread shows
    // 0, whichever thread handled its slice.
    const std::vector<unsigned char> data(std::size_t(40) * 40 * 40, 200);
    ASSERT_TRUE(write_raw_pair(name, 40, 40, 40, 1, data));
    for (int threads : {1, 8}) {
        with_threads(threads, [&] {
            Volume v;
            VolIO io;
            io.volume = &v;
            // A cancelled load still returns true; the volume keeps the slices read before the
            // cancel.
            EXPECT_TRUE(io.load_RAW(QString::fromStdString(name), CHANNEL_RGBA));
            // Grid 64^3, data at x, y, z 12..51: slices 12..14 read, the rest zero.
            for (int z = 0; z < 64; ++z) {
                // x = y = 20 lies inside 12..51 on both axes, so only z decides the expected
                // value; p[0] is the red byte of the voxel's four.
                const unsigned char* p = v.voxels + 4 * v.index64(20, 20, z);
                EXPECT_EQ(p[0], z >= 12 && z < 15 ? 200 : 0) << "threads " << threads << " z " << z;
            }
            return 0;
        });
    }
}

TEST(ThreadCountLoad, SliceFolderLoadsGiveTheSameBytesOnOneAndEightThreads)
{
    CoreHookCapture hooks;
    QTemporaryDir dir;
    // Writes 21 slices named s00..s20: the two-digit, zero-padded number keeps the names in the
    // order of i. Each pixel mixes x, y and i, so every slice and channel holds different bytes.
    for (int i = 0; i < 21; ++i) {
        QImage image(37, 29, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb((x * 7 + i * 3) & 255, (y * 11 + i) & 255, (x * y + i * 5) & 255));
        ASSERT_TRUE(image.save(dir.path() + QString("/s%1.png").arg(i, 2, 10, QChar('0'))));
    }
    // Two mode lists: full colour alone, and red, green and grey loaded one after another into the
    // same volume.
    for (const std::vector<int>& modes : {std::vector<int>{CHANNEL_RGBA}, std::vector<int>{CHANNEL_RED, CHANNEL_GREEN, CHANNEL_GREY}}) {
        auto loaded = [&](int threads) {
            return with_threads(threads, [&] {
                Volume v;
                VolIO io;
                io.volume = &v;
                for (int mode : modes)
                    EXPECT_TRUE(io.load_image_stack(dir.path() + "/", mode));
                return bytes(v);
            });
        };
        const std::vector<unsigned char> one = loaded(1);
        EXPECT_EQ(one, loaded(8)) << "first mode " << modes.front();
    }
}

} // namespace
