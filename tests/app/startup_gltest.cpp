#include <string>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>

#include "SyntheticVolumes.h"

namespace {

// The dynamic loader this test program was started with (its PT_INTERP).
QString dynamic_loader()
{
    QString loader;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) -> int {
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_INTERP)
                    *static_cast<QString*>(out)
                        = QString::fromLocal8Bit(reinterpret_cast<const char*>(info->dlpi_addr
                                                                               + info->dlpi_phdr[i].p_vaddr));
            return 1;   // the first entry is the program itself
        },
        &loader);
    return loader;
}

// Pixels of the volume below on screen: opaque magenta, a colour nothing
// else in the window has.
int magenta_pixels(const QImage& screen)
{
    const QImage image = screen.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qRed(row[x]) > 200 && qGreen(row[x]) < 80 && qBlue(row[x]) > 200)
                ++count;
    }
    return count;
}

// Run by the case below on a display of its own, so that no other test's
// window covers the program's: starts the program through the dynamic
// loader, as on a mount that forbids running files, in an environment
// without the start settings that ./run.sh adds, and waits until its volume
// is on screen or it ends.
TEST(StartupProbe, DISABLED_ProgramThroughTheLoaderShowsItsVolume)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int side = 48;
    std::vector<unsigned char> magenta(std::size_t(side) * side * side * 4);
    for (std::size_t i = 0; i < magenta.size(); i += 4) {
        magenta[i] = 255;
        magenta[i + 2] = 255;
        magenta[i + 3] = 255;
    }
    const QString volume = dir.filePath("magenta.dat");
    ASSERT_TRUE(write_raw_pair(volume.toStdString(), side, side, side, 4, magenta));

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"GLIBC_TUNABLES", "GOMP_SPINCOUNT", "OMP_WAIT_POLICY"})
        environment.remove(name);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(dynamic_loader(), {QStringLiteral(LUMIGRAIN_PROGRAM), volume});
    ASSERT_TRUE(program.waitForStarted()) << program.errorString().toStdString();

    // A bound on the wait, not a measure: an AddressSanitizer build on a
    // busy machine takes a few seconds.
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    bool shown = false;
    QElapsedTimer waited;
    waited.start();
    while (!shown && program.state() == QProcess::Running && waited.elapsed() < 180000) {
        QTest::qWait(200);
        shown = magenta_pixels(screen->grabWindow(0).toImage()) > 1000;
    }
    const bool ended = program.state() != QProcess::Running;
    program.kill();
    program.waitForFinished();
    EXPECT_FALSE(ended) << "the program ended with code " << program.exitCode() << ":\n"
                        << program.readAll().toStdString();
    EXPECT_TRUE(shown);
    if (shown)
        std::printf("volume shown\n");
}

// The program started as "ld-linux-x86-64.so.2 lumigrain VOLUME.dat" runs as
// that program with that volume: it starts nothing else in its place.
TEST(Startup, ThroughTheDynamicLoaderTheProgramShowsItsVolume)
{
    ASSERT_FALSE(dynamic_loader().isEmpty());
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start("xvfb-run", {"-a", "-s", "-screen 0 1280x1024x24", QCoreApplication::applicationFilePath(),
                             "--gtest_filter=StartupProbe.DISABLED_ProgramThroughTheLoaderShowsItsVolume",
                             "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(probe.waitForFinished(-1));
    const std::string output = probe.readAll().toStdString();
    EXPECT_EQ(probe.exitCode(), 0) << output;
    EXPECT_NE(output.find("volume shown"), std::string::npos) << output;
}

} // namespace
