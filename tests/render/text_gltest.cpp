#include "FontList.h"
#include "OrthoDrawTest.h"

namespace {

const QColor white(255, 255, 255);

// Bounding box of the pixels that are not background.
QRect ink_box(const QImage& img)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qRed(img.pixel(x, y)) > 40)
                box |= QRect(x, y, 1, 1);
    return box;
}

// 256 x 256 pixels over -64..64 units.
class TextDraw : public OrthoDrawTest {
protected:
    TextDraw() : OrthoDrawTest(64, 100) {}
    FontList fonts;

    void SetUp() override
    {
        OrthoDrawTest::SetUp();
        fonts.init();
    }

    static TextLabel label(int size, int style, float alpha = 1)
    {
        TextLabel l;
        l.text = "H";
        l.position = Vector(0, 0, 0);
        l.colour = Vector(1, 1, 1, alpha);
        l.size = size;
        l.style = style;
        return l;
    }
};

} // namespace

TEST_F(TextDraw, SizeOutsideTheListDrawsNothing)
{
    ASSERT_EQ(fonts.sets.size(), 4u);
    glEnable(GL_BLEND);
    glColor4f(0.25f, 0.5f, 0.75f, 1);
    for (int size : {4, -1})
        fonts.draw_text(label(size, 1));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.25f);
    EXPECT_FLOAT_EQ(colour[2], 0.75f);
    EXPECT_TRUE(region_all_near(gl().grab(), QRect(0, 0, 256, 256), QColor(0, 0, 0), 0));
}

// A view whose context is recreated initialises its fonts again: the
// labels must still draw, with the glyphs of the new context.
TEST_F(TextDraw, InitInANewContextReplacesTheSets)
{
    FontList again;
    {
        GLHarness first(32, 32);
        ASSERT_TRUE(first.is_valid());
        again.init();
    }
    gl().make_current();
    again.init();
    EXPECT_EQ(again.sets.size(), 4u);
    for (int size = 0; size < 4; ++size) {
        glClear(GL_COLOR_BUFFER_BIT);
        again.draw_text(label(size, 1));
        EXPECT_FALSE(ink_box(gl().grab()).isEmpty()) << "size " << size;
    }
}

TEST_F(TextDraw, StylesAndBlending)
{
    // Style 0 leaves blending as it was, on or off.
    for (bool on : {false, true}) {
        if (on) glEnable(GL_BLEND); else glDisable(GL_BLEND);
        fonts.draw_text(label(3, 0));
        EXPECT_EQ(bool(glIsEnabled(GL_BLEND)), on);
    }

    // Style 1 draws without blending (a half-transparent colour comes out
    // whole) and leaves blending on.
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    fonts.draw_text(label(3, 1, 0.5f));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    const QImage img = gl().grab();
    const QRect box = ink_box(img);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_GT(count_near(img, box, white, 2), 20);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextDraw, LabelFacesTheViewerAtAnyRotationAndScale)
{
    fonts.draw_text(label(3, 1));
    const QRect plain = ink_box(gl().grab());
    ASSERT_FALSE(plain.isEmpty());
    // The "H" of face size 20 starts at the origin, pixel (128, 128).
    EXPECT_NEAR(plain.left(), 128, 6);
    EXPECT_NEAR(plain.bottom(), 128, 2);
    EXPECT_GT(plain.height(), 20);

    glClear(GL_COLOR_BUFFER_BIT);
    glRotatef(60, 0, 1, 0);
    glRotatef(30, 1, 0, 0);
    glScalef(2, 2, 2);
    fonts.draw_text(label(3, 1));
    EXPECT_EQ(ink_box(gl().grab()), plain);
}
