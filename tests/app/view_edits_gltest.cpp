// The view's edit slots: the edit pattern (backup, bytes, slice refresh,
// redraw), the loaded/working/backup state machine of undo, close and
// reload, and the 3D view after an edit and its undo.
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "Filter3D.h"
#include "PixelChecks.h"
#include "QtGLWidget.h"
#include "TestVolume.h"
#include "ViewWindowTest.h"
#include "VolumeEdits.h"

namespace {

// Bytes spread over 0..255 in every channel, different per channel, with
// an opaque-ish alpha so the 3D view shows them.
Volume textured_volume(int w, int h, int d)
{
    // Each voxel takes four bytes, found at 4 * index64(x, y, z) as the loop below writes them.
    Volume v = make_volume(w, h, d);
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char* p = v.voxels + 4 * v.index64(x, y, z);
                // Red ramps along x from 0 to 255, and green does the same along y; the guard on a
                // side of 1 keeps the divisor at 1. Example: w = 16, x = 8 gives 8 * 255 / 15 =
                // 136.
                p[0] = static_cast<unsigned char>((x * 255) / (w > 1 ? w - 1 : 1));
                p[1] = static_cast<unsigned char>((y * 255) / (h > 1 ? h - 1 : 1));
                // Blue steps by 37 for each unit of x + y + z and wraps with & 255. Example: x + y
                // + z = 7 gives 259 & 255 = 3.
                p[2] = static_cast<unsigned char>((37 * (x + y + z)) & 255);
                // (x * 7 + z * 13) % 136 lies in 0..135, so alpha stays within 120..255.
                p[3] = static_cast<unsigned char>(120 + ((x * 7 + z * 13) % 136));
            }
    return v;
}

// Each test here starts with no loaded, working or backup volume and with clip-plane set 0.
class ViewEdits : public SharedViewTest {
protected:
    void SetUp() override
    {
        SharedViewTest::SetUp();
        if (HasFatalFailure())
            return;
        // Set again for every test, so the clip_set = 1 of the clip test does not carry into the
        // next one.
        view->renderer.clip_planes.build_planes(256);
        view->renderer.clip_planes.clip_set = 0;
        // With all three volumes released, the view holds no voxels; the no-volume test relies on
        // that.
        view->loaded.release();
        view->working.release();
        view->backup.release();
    }

    // After this, tests compare loaded against the volume they passed in, which stands for the
    // untouched original.
    void load(const Volume& v) { load_into_view(*view, v); }
};

} // namespace

TEST_F(ViewEdits, EachSlotBacksUpEditsRefreshesAndRedraws)
{
    // Each case must give the same bytes as a direct library call on the same working volume. For
    // unsharp, the slot's arguments reach the filter in another order, with the two amounts
    // negated.
    const Volume original = textured_volume(16, 8, 8);
    std::vector<Vector> curve(256, Vector(0, 200.0f, 0));
    // with only wraps a lambda so every case has the same expected type. filtered points a fresh
    // Filter3D at the volume and runs one filter on it.
    auto with = [](std::function<void(Volume&)> f) { return f; };
    auto filtered = [](std::function<void(Filter3D&)> f) {
        return [f](Volume& v) {
            Filter3D filter;
            filter.volume = &v;
            f(filter);
        };
    };
    struct Case {
        const char* slot;
        std::function<void(QtGLWidget&)> call;
        std::function<void(Volume&)> expected;
    } cases[] = {
        {"threshold", [](QtGLWidget& w) { w.threshold_slot(10, 200); },
         with([](Volume& v) { threshold_volume(v, 10, 200); })},
        {"transfer", [&](QtGLWidget& w) { w.transfer_function_slot(curve, 256.0f, 63.75f, 3); },
         with([&](Volume& v) { transfer_function_volume(v, curve, 63.75f, 3); })},
        {"hsv remap", [](QtGLWidget& w) { w.hsv_remap_slot(2, Vector(), 240.0f, 130.0f, 250.0f); },
         with([](Volume& v) { colour_remap_volume(v, 2, Vector(), 240.0f, 130.0f, 250.0f); })},
        {"rgb remap", [](QtGLWidget& w) { w.hsv_remap_slot(1, Vector(0, 0, 255), 0.0f, 0.0f, 200.0f); },
         with([](Volume& v) { colour_remap_volume(v, 1, Vector(0, 0, 255), 0.0f, 0.0f, 200.0f); })},
        {"rgb invert", [](QtGLWidget& w) { w.rgb_invert_slot(); }, with(rgb_invert_volume)},
        {"hsv invert", [](QtGLWidget& w) { w.hsv_invert_slot(); }, with(hsv_invert_volume)},
        {"intensity", [](QtGLWidget& w) { w.i_convert_slot(); }, with(intensity_volume)},
        {"brightness", [](QtGLWidget& w) { w.brightcontrast_slot(150, 80); },
         with([](Volume& v) { brightness_contrast_volume(v, 150, 80); })},
        {"gaussian", [](QtGLWidget& w) { w.gaussian_slot(3, 0.8f); },
         filtered([](Filter3D& f) { f.gaussian(3, 0.8f); })},
        {"unsharp", [](QtGLWidget& w) { w.unsharp_slot(3, 0.8f, 100, 100); },
         filtered([](Filter3D& f) { f.unsharp(-100, -100, 0.8f, 3); })},
        {"sobel", [](QtGLWidget& w) { w.sobel_slot(); }, filtered([](Filter3D& f) { f.sobel(4); })},
        {"auto levels", [](QtGLWidget& w) { w.auto_levels_slot(); },
         filtered([](Filter3D& f) { f.histogram_equalise(); })},
        {"auto contrast", [](QtGLWidget& w) { w.auto_cont_slot(); },
         filtered([](Filter3D& f) { f.contrast_stretch(); })},
    };
    // Every case reloads the original, so no case sees another case's edit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        load(original);
        // This makes working differ from loaded. A slot that took its backup from loaded instead
        // of from working then fails the backup check.
        view->rgb_invert_slot();   // the backup must come from the state just before the edit
        const Volume before = view->working;
        Volume expected = before;
        c.expected(expected);
        // Without this guard, a slot that did nothing would pass against a case that changes
        // nothing.
        ASSERT_FALSE(same_bytes(expected, before)) << "the case must change something";

        // The spy is made after the load and the inversion, so it counts only the refresh of the
        // slot under test.
        QSignalSpy refreshed(view, &QtGLWidget::frames_redraw_signal);
        // This grab finishes any draw still pending, so frames_drawn then changes only for the
        // draw the slot asks for.
        view->grabFramebuffer();
        const int frames = view->renderer.frames_drawn;
        c.call(*view);
        // The three checks show that working holds the edit, backup holds the state just before
        // it, and loaded is unchanged.
        EXPECT_TRUE(same_bytes(view->working, expected));
        EXPECT_TRUE(same_bytes(view->backup, before));
        EXPECT_TRUE(same_bytes(view->loaded, original));
        EXPECT_EQ(refreshed.count(), 1);
        view->grabFramebuffer();
        // The next paint draws exactly one frame: the slot asked for one redraw.
        EXPECT_EQ(view->renderer.frames_drawn, frames + 1);
        // The filter is pointed at the working volume for its call only.
        EXPECT_EQ(view->filter.volume, nullptr);
    }
}

TEST_F(ViewEdits, ClipSlotRemovesWhatTheClipPlaneSetCutsAway)
{
    const Volume original = textured_volume(8, 8, 8);
    load(original);
    // The planes lie on the cube's faces: nothing is outside them.
    view->clip_slot();
    // With clip_set 0 and planes on the faces, every byte stays.
    EXPECT_TRUE(same_bytes(view->working, original));

    // Removing the inside keeps only the voxels on the low faces (s = 0).
    view->renderer.clip_planes.clip_set = 1;
    // Set 1 zeroes every voxel whose x, y and z all lie in 1..7.
    view->clip_slot();
    int kept = 0;
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool on_low_face = x == 0 || y == 0 || z == 0;
                const unsigned char* p = view->working.voxels + 4 * view->working.index64(x, y, z);
                // A voxel counts as removed only when all four of its bytes are zero.
                const bool zero = !p[0] && !p[1] && !p[2] && !p[3];
                EXPECT_EQ(zero, !on_low_face) << x << "," << y << "," << z;
                kept += zero ? 0 : 1;
            }
    // 7 * 7 * 7 = 343 voxels are zeroed, so the three low faces keep 512 - 343 = 169.
    EXPECT_EQ(kept, 512 - 343);
    EXPECT_TRUE(same_bytes(view->backup, original));
}

TEST_F(ViewEdits, UndoCloseAndReloadMoveBetweenTheThreeVolumes)
{
    const Volume original = textured_volume(16, 8, 8);
    // These are the expected states: original, then thresholded, then inverted on top of the
    // threshold.
    Volume thresholded = original;
    threshold_volume(thresholded, 10, 200);
    Volume inverted = thresholded;
    rgb_invert_volume(inverted);

    // Each step gives a slot call, the expected working and backup bytes, and how many refreshes
    // it sends.
    struct Step {
        const char* what;
        std::function<void(QtGLWidget&)> call;
        const Volume* working;
        const Volume* backup;
        int refreshes;
    } steps[] = {
        {"undo right after the load", [](QtGLWidget& w) { w.undo_slot(); }, &original, &original, 1},
        {"threshold 0..255 does nothing", [](QtGLWidget& w) { w.threshold_slot(0, 255); }, &original, &original, 1},
        {"edit", [](QtGLWidget& w) { w.threshold_slot(10, 200); }, &thresholded, &original, 1},
        {"undo", [](QtGLWidget& w) { w.undo_slot(); }, &original, &thresholded, 1},
        {"undo again", [](QtGLWidget& w) { w.undo_slot(); }, &thresholded, &original, 1},
        {"second edit", [](QtGLWidget& w) { w.rgb_invert_slot(); }, &inverted, &thresholded, 1},
        {"threshold 0..255 keeps the backup", [](QtGLWidget& w) { w.threshold_slot(0, 255); }, &inverted,
         &thresholded, 1},
        {"close", [](QtGLWidget& w) { w.close_slot(); }, &inverted, &inverted, 0},
        {"undo after close", [](QtGLWidget& w) { w.undo_slot(); }, &inverted, &inverted, 1},
        {"reload", [](QtGLWidget& w) { w.reload_slot(); }, &original, &original, 1},
    };
    // The load sets working and backup to the original, so the first undo swaps two equal volumes.
    // Close copies working into backup and sends no refresh.
    load(original);
    // One mesh is made so that undo can be seen emptying the meshes.
    view->renderer.meshes.resize(1);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // The buffer addresses are kept to show that undo swaps the two buffers instead of copying
        // bytes.
        const unsigned char* before_working = view->working.voxels;
        const unsigned char* before_backup = view->backup.voxels;
        QSignalSpy refreshed(view, &QtGLWidget::frames_redraw_signal);
        s.call(*view);
        EXPECT_TRUE(same_bytes(view->working, *s.working));
        EXPECT_TRUE(same_bytes(view->backup, *s.backup));
        EXPECT_TRUE(same_bytes(view->loaded, original));
        EXPECT_EQ(refreshed.count(), s.refreshes);
        // rfind with position 0 is a prefix test. It matches the four undo steps and no other
        // step.
        if (std::string(s.what).rfind("undo", 0) == 0) {
            // An exchange, not a copy; and the surfaces shown are dropped.
            EXPECT_EQ(view->working.voxels, before_backup);
            EXPECT_EQ(view->backup.voxels, before_working);
            EXPECT_TRUE(view->renderer.meshes.empty());
        }
    }
}

TEST_F(ViewEdits, DomainResetReturnsToTheBackup)
{
    const Volume original = textured_volume(8, 8, 8);
    load(original);
    // After the edit and the close, backup equals working, which becomes the committed state.
    view->rgb_invert_slot();
    view->close_slot();
    const Volume committed = view->working;
    // This overwrites only the first 64 bytes, 16 voxels, of working; backup is left as it was.
    std::memset(view->working.voxels, 7, 64);   // what a fill preview paints
    QSignalSpy refreshed(view, &QtGLWidget::frames_redraw_signal);
    // The reset copies backup over working and sends one refresh.
    view->domainreset_slot();
    EXPECT_TRUE(same_bytes(view->working, committed));
    EXPECT_TRUE(same_bytes(view->backup, committed));
    EXPECT_EQ(refreshed.count(), 1);
}

TEST_F(ViewEdits, WithoutAVolumeNothingChangesOrRefreshes)
{
    std::function<void(QtGLWidget&)> calls[] = {
        [](QtGLWidget& w) { w.threshold_slot(10, 200); },
        [](QtGLWidget& w) { w.transfer_function_slot(std::vector<Vector>(256), 256, 63.75f, 1); },
        [](QtGLWidget& w) { w.hsv_remap_slot(2, Vector(), 90, 0, 255); },
        [](QtGLWidget& w) { w.rgb_invert_slot(); },
        [](QtGLWidget& w) { w.hsv_invert_slot(); },
        [](QtGLWidget& w) { w.i_convert_slot(); },
        [](QtGLWidget& w) { w.brightcontrast_slot(200, 100); },
        [](QtGLWidget& w) { w.clip_slot(); },
        [](QtGLWidget& w) { w.gaussian_slot(3, 1); },
        [](QtGLWidget& w) { w.unsharp_slot(3, 1, 100, 100); },
        [](QtGLWidget& w) { w.sobel_slot(); },
        [](QtGLWidget& w) { w.auto_levels_slot(); },
        [](QtGLWidget& w) { w.auto_cont_slot(); },
        [](QtGLWidget& w) { w.reload_slot(); },
        [](QtGLWidget& w) { w.undo_slot(); },
        [](QtGLWidget& w) { w.close_slot(); },
        [](QtGLWidget& w) { w.domainreset_slot(); },
    };
    // One spy watches every call, so a total of 0 means no call refreshed.
    QSignalSpy refreshed(view, &QtGLWidget::frames_redraw_signal);
    for (const auto& call : calls) {
        call(*view);
        EXPECT_FALSE(view->working.has_voxels());
        EXPECT_FALSE(view->backup.has_voxels());
        EXPECT_FALSE(view->loaded.has_voxels());
    }
    EXPECT_EQ(refreshed.count(), 0);

    // Undo with an edited volume but no backup (nothing to go back to) keeps
    // it, and so does reload with nothing loaded.
    view->working = textured_volume(4, 4, 4);
    // working now has voxels while backup and loaded have none.
    const Volume kept = view->working;
    view->undo_slot();
    view->domainreset_slot();
    view->reload_slot();
    EXPECT_TRUE(same_bytes(view->working, kept));
    EXPECT_EQ(refreshed.count(), 0);

    // Reload, like every edit slot, does nothing without a working volume.
    view->working.release();
    // loaded has bytes but working has none; reload still does nothing.
    view->loaded = kept;
    view->reload_slot();
    EXPECT_FALSE(view->working.has_voxels());
    EXPECT_FALSE(view->backup.has_voxels());
    EXPECT_EQ(refreshed.count(), 0);
}

TEST_F(ViewEdits, SmallGridsSkipWhatTheyCannotEdit)
{
    // Fewer than five voxels: the inversions stop, the slots still refresh.
    const Volume tiny = textured_volume(2, 2, 1);
    // 2 x 2 x 1 makes 4 voxels, fewer than five.
    load(tiny);
    QSignalSpy refreshed(view, &QtGLWidget::frames_redraw_signal);
    // Both inversions leave the bytes unchanged, yet each one still refreshes, for a count of 2.
    view->rgb_invert_slot();
    view->hsv_invert_slot();
    EXPECT_TRUE(same_bytes(view->working, tiny));
    EXPECT_EQ(refreshed.count(), 2);

    // A side of 1: threshold and Sobel make no backup, the remap and the
    // Gaussian make theirs; none changes the bytes.
    const Volume flat = textured_volume(8, 4, 1);
    // This is the state every case below starts from, and the state it must leave unchanged.
    Volume inverted = flat;
    rgb_invert_volume(inverted);
    struct Case {
        const char* slot;
        std::function<void(QtGLWidget&)> call;
        bool backs_up;
    } cases[] = {
        {"threshold", [](QtGLWidget& w) { w.threshold_slot(10, 200); }, false},
        {"sobel", [](QtGLWidget& w) { w.sobel_slot(); }, false},
        {"remap", [](QtGLWidget& w) { w.hsv_remap_slot(2, Vector(), 90, 0, 255); }, true},
        {"gaussian", [](QtGLWidget& w) { w.gaussian_slot(3, 1); }, true},
    };
    // Before each slot, working is the inverted volume and backup is flat. A slot that backs up
    // copies the inverted bytes into backup.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        load(flat);
        view->rgb_invert_slot();
        // Cleared so the count covers only the case's slot and not the inversion before it.
        refreshed.clear();
        c.call(*view);
        EXPECT_TRUE(same_bytes(view->working, inverted));
        EXPECT_TRUE(same_bytes(view->backup, c.backs_up ? inverted : flat));
        EXPECT_EQ(refreshed.count(), 1);
    }
}

TEST_F(ViewEdits, ThresholdThenUndoShowsTheSameViewPixelForPixel)
{
    // A 32-sided cube, large enough to fill the view.
    load(textured_volume(32, 32, 32));
    const QImage before = view->grabFramebuffer();
    ASSERT_FALSE(before.isNull());

    view->threshold_slot(10, 200);
    const QImage edited = view->grabFramebuffer();
    // If the threshold did not show, the later equality would prove nothing about undo.
    EXPECT_NE(edited, before) << "the threshold must show in the view";

    view->undo_slot();
    const QImage after = view->grabFramebuffer();
    // The frames are saved only when they differ, for inspection.
    if (after != before) {
        save_test_image(before, "-before");
        save_test_image(after, "-after");
    }
    EXPECT_EQ(after, before);
}
