/*
 * Tests RawHeader: reading header lines, writing the five-line header, locale independence and
 * slice reading. The fixture gives each test a temporary directory. `path` encodes file names
 * there, and `read_text` writes a header and reads it back into a fresh RawHeader. `CommaLocale`
 * temporarily switches the numeric locale so that reading and writing can be checked under a
 * decimal comma.
 */
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "SyntheticVolumes.h"
#include "VolIO.h"

namespace {

class RawHeaderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string path(const char* name) const { return QFile::encodeName(dir.filePath(name)).toStdString(); }

    // EXPECT, not ASSERT, lets the helper still return the header, so the caller's field checks
    // report what was read.
    RawHeader read_text(const std::string& text)
    {
        EXPECT_TRUE(write_file(path("h.dat"), text));
        RawHeader h;
        EXPECT_TRUE(h.read(path("h.dat")));
        return h;
    }
};

TEST_F(RawHeaderTest, ReadsTheLinesByTheirFirstCharacter)
{
    const std::string long_comment = "#" + std::string(78, 'a');   // 79 characters: the rest is a new line
    // Notable cases: a Resolution line resets channels to 1, so Channels must follow it. When
    // nothing is read, channels is 0. Integers follow `%i` rules, so 0x10 is 16 and 010 is 8.
    // Sizes too large for an int become `INT_MAX` or `INT_MIN`.
    struct Case {
        const char* name;
        std::string text;
        int x, y, z, channels;
        float scale;
    } cases[] = {
        {"plain", "Resolution: 10 20 30\nChannels: 4\nFormat: UCHAR\nScale: 0.5\n\n", 10, 20, 30, 4, 0.5f},
        {"channels before resolution are reset", "Channels: 4\nResolution: 10 10 10\n", 10, 10, 10, 1, 1.0f},
        {"no resolution", "Channels: 4\nScale: 2\n", 0, 0, 0, 4, 2.0f},
        {"last scale wins", "Resolution: 1 2 3\nScale: 0.5\nScale: 2.5\n", 1, 2, 3, 1, 2.5f},
        {"unreadable scale keeps 1", "Resolution: 1 2 3\nScale: abc\n", 1, 2, 3, 1, 1.0f},
        {"last line without a break is not read", "Resolution: 1 2 3\nScale: 4", 1, 2, 3, 1, 1.0f},
        {"resolution without a break is not read", "Resolution: 1 2 3", 0, 0, 0, 0, 1.0f},
        {"integers as %i reads them", "Resolution: 0x10 010 +7\n", 16, 8, 7, 1, 1.0f},
        {"partial resolution keeps the rest", "Resolution: 5 6 7\nResolution: 8 9\n", 8, 9, 7, 1, 1.0f},
        {"carriage returns", "Resolution: 4 5 6\r\nChannels: 6\r\nScale: 1.25\r\n", 4, 5, 6, 6, 1.25f},
        {"long lines are read in pieces", long_comment + "Resolution: 5 6 7\n", 5, 6, 7, 1, 1.0f},
        {"other lines ignored", "Format: FLOAT\nR\nCx\nS\n", 0, 0, 0, 1, 1.0f},
        {"huge side clamps", "Resolution: 99999999999999999999 1 -99999999999999999999\n", 2147483647, 1,
         -2147483647 - 1, 1, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RawHeader h = read_text(c.text);
        EXPECT_EQ(h.resx, c.x);
        EXPECT_EQ(h.resy, c.y);
        EXPECT_EQ(h.resz, c.z);
        EXPECT_EQ(h.channels, c.channels);
        EXPECT_FLOAT_EQ(h.scale, c.scale);
    }
}

// A header that never ends (a device, a pipe) is read only so far.
TEST_F(RawHeaderTest, EndlessHeaderIsCutShort)
{
    RawHeader h;
    // The endless source still gives success, with the resolution left at 0.
    EXPECT_TRUE(h.read("/dev/zero"));
    EXPECT_EQ(h.resx, 0);
}

TEST_F(RawHeaderTest, MissingHeaderIsReportedNotFatal)
{
    // The message for the missing file goes to standard output, and `read` returns false instead
    // of ending the process.
    testing::internal::CaptureStdout();
    RawHeader h;
    EXPECT_FALSE(h.read(path("absent.dat")));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "ERROR: File does not exist!\nFILENAME: " + path("absent.dat") + "\n");
}

// Switches LC_NUMERIC to a comma-decimal locale for one test: an installed
// one, or one compiled into a temporary directory with localedef.
class CommaLocale {
public:
    explicit CommaLocale(const QString& scratch)
    {
        saved_locpath_ = qgetenv("LOCPATH");
        had_locpath_ = qEnvironmentVariableIsSet("LOCPATH");
        // Installed comma locales are tried first. The first one `setlocale` accepts ends the
        // search.
        for (const char* l : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
            if (std::setlocale(LC_NUMERIC, l))
                return;
        QProcess p;
        // Compiles the German locale into the scratch directory. If `localedef` does not finish
        // within 60 seconds, the C locale stays and `active()` reports false.
        p.start("localedef", {"-i", "de_DE", "-f", "UTF-8", scratch + "/de_DE.UTF-8"});
        if (!p.waitForFinished(60000))
            return;
        // LOCPATH makes glibc look up locales in the scratch directory.
        qputenv("LOCPATH", QFile::encodeName(scratch));
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    }
    ~CommaLocale()
    {
        // Restores the C numeric locale, then puts LOCPATH back or removes it, matching its state
        // before construction.
        std::setlocale(LC_NUMERIC, "C");
        if (had_locpath_)
            qputenv("LOCPATH", saved_locpath_);
        else
            qunsetenv("LOCPATH");
    }
    // True when the C runtime really prints a decimal comma now.
    bool active() const
    {
        char buf[16];
        // `%g` follows the current LC_NUMERIC, so 0.5 prints as "0,5" only when a comma locale is
        // in effect.
        std::snprintf(buf, sizeof buf, "%g", 0.5);
        return std::string(buf) == "0,5";
    }

private:
    QByteArray saved_locpath_;
    bool had_locpath_ = false;
};

// Numbers are read and written in the C locale whatever the user's locale.
TEST_F(RawHeaderTest, ScaleIgnoresTheNumericLocale)
{
    RawHeader h;
    std::string text;
    {
        CommaLocale comma(dir.path());
        if (!comma.active())
            GTEST_SKIP() << "no comma-decimal locale could be had";
        h = read_text("Resolution: 1 1 1\nScale: 0.5\n");
        text = RawHeader::text(1, 1, 1, 0.25f);
    }
    EXPECT_FLOAT_EQ(h.scale, 0.5f);
    EXPECT_NE(text.find("Scale: 0.25\n"), std::string::npos) << text;
}

TEST_F(RawHeaderTest, WritesFiveLinesWithTheScaleAsPercentG)
{
    struct Case {
        float scale;
        const char* text;
    } cases[] = {
        {1.0f, "1"}, {0.5f, "0.5"}, {0.25f, "0.25"}, {1234567.0f, "1.23457e+06"}, {0.0001f, "0.0001"},
        {0.00001f, "1e-05"}, {-3.0f, "-3"}, {100000.0f, "100000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RawHeader h;
        // `write` also stores the scale in the header object. The file gets fixed channel and
        // format lines and ends with a blank line.
        ASSERT_TRUE(h.write(path("w.dat"), 128, 64, 32, c.scale));
        EXPECT_FLOAT_EQ(h.scale, c.scale);
        QFile f(dir.filePath("w.dat"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().toStdString(),
                  std::string("Resolution: 128 64 32\nChannels: 4\nFormat: UCHAR\nScale: ") + c.text + "\n\n");
    }
    RawHeader h;
    // A missing directory makes `write` return false.
    EXPECT_FALSE(h.write(path("no/such/dir/w.dat"), 1, 1, 1, 1.0f));
}

TEST_F(RawHeaderTest, ReadSliceRefusesShortDataAndSlicesThatDoNotFit)
{
    // The file holds 11 bytes, one short of a 4×3 single-channel slice.
    ASSERT_TRUE(write_file(path("d.raw"), std::string(4 * 3 - 1, '\x11')));
    RawHeader h;
    h.resx = 4; h.resy = 3; h.resz = 1; h.channels = 1;
    std::vector<unsigned char> block(32 * 32 * 4, 0);

    std::FILE* f = std::fopen(path("d.raw").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(h.read_slice(0, f, block.data(), CHANNEL_RGBA, 32, 32));
    std::fclose(f);

    f = std::fopen(path("d.raw").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // A target width of 2 is narrower than `resx` (4), so the slice cannot fit.
    EXPECT_FALSE(h.read_slice(0, f, block.data(), CHANNEL_RGBA, 2, 32));   // wider than the grid
    h.channels = 3;
    // Three channels need 36 bytes for this slice, far more than the 11 in the file.
    EXPECT_FALSE(h.read_slice(0, f, block.data(), CHANNEL_RGBA, 32, 32));
    std::fclose(f);
}

} // namespace
