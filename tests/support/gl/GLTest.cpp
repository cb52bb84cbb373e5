/*
 * SetUp builds a fresh harness at framebuffer_size() with identity matrices; TearDown saves a
 * framebuffer picture only for a failed test with a working harness, then destroys it.
 */
#include "GLTest.h"

#include <cstdio>

void GLTest::SetUp()
{
    const QSize size = framebuffer_size();
    harness_ = std::make_unique<GLHarness>(size.width(), size.height());
    ASSERT_TRUE(harness_->is_valid()) << "no OpenGL compatibility context; run under xvfb-run -a";
    harness_->reset_matrices();
}

void GLTest::TearDown()
{
    if (harness_ && harness_->is_valid() && HasFailure()) {
        const QString path = save_test_image(harness_->grab());
        if (!path.isEmpty())
            std::printf("framebuffer saved to %s\n", path.toLocal8Bit().constData());
    }
    harness_.reset();
}
