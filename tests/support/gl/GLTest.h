#pragma once

#include <memory>

#include <QSize>
#include <gtest/gtest.h>

#include "GLHarness.h"
#include "PixelChecks.h"

// GoogleTest fixture around GLHarness: each test gets a fresh current context
// and framebuffer (256 x 256 unless framebuffer_size() says otherwise), and a
// failing test leaves a PNG of the framebuffer in $LUMIGRAIN_TEST_OUTPUT
// (else the current directory), named <Suite>.<Test>.png.
//
//   class MyDrawing : public GLTest {};
//   TEST_F(MyDrawing, ClearsToRed) {
//       glClearColor(1, 0, 0, 1);
//       glClear(GL_COLOR_BUFFER_BIT);
//       EXPECT_TRUE(region_all_near(gl().grab(), QRect(0, 0, 16, 16), QColor(255, 0, 0), 2));
//   }
class GLTest : public ::testing::Test {
protected:
    virtual QSize framebuffer_size() const { return QSize(256, 256); }
    GLHarness& gl() { return *harness_; }

    void SetUp() override;
    void TearDown() override;

private:
    std::unique_ptr<GLHarness> harness_;
};
