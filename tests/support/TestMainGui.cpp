/*
 * Runs all tests inside one QApplication. The default surface format is set before the application
 * is built, and LC_NUMERIC is put back to C after it.
 */
#include <clocale>

#include <QApplication>
#include <gtest/gtest.h>

#include "SurfaceFormat.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    set_default_surface_format();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
