#include <clocale>
#include <cstdlib>

#include <QApplication>
#include <gtest/gtest.h>

#include "SurfaceFormat.h"

int main(int argc, char** argv)
{
    // Mesa's llvmpipe starts rasteriser threads for every context and, when
    // the context goes, wakes them to quit without joining them: at exit they
    // can still be unwinding while LeakSanitizer's tracer suspends and scans
    // every thread, and the tracer then crashes ("Tracer caught signal 11").
    // With no rasteriser threads llvmpipe draws on the calling thread, with
    // the same pixels. Set before the first context; an explicit setting wins.
    setenv("LP_NUM_THREADS", "0", 0);
    testing::InitGoogleTest(&argc, argv);
    set_default_surface_format();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
