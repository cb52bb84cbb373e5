// The 3D view's redraw cycle, input and drops, counted with the renderer's
// frame counter.
#include <memory>
#include <vector>

#include <QApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include "CoreHooks.h"
#include "PixelChecks.h"
#include "QtGLWidget.h"
#include "ViewWindowTest.h"
#include "WorkProgress.h"

namespace {

// Each test starts from the state between drags.
class View : public SharedViewTest {
protected:
    // The interaction state is reset, because the tests below compare against these values.
    void SetUp() override
    {
        SharedViewTest::SetUp();
        if (HasFatalFailure())
            return;
        // Both are off, so a left press starts the trackball and the slice count stays as it is.
        view->lod_while_moving = 0;
        view->clip_interaction = 0;
        // -1 selects no plane; the start-up test expects current to be -1.
        view->renderer.clip_planes.select_plane(-1);
        // Zero pan and zoom are the baseline for the key and zoom tests.
        view->renderer.pan_x = view->renderer.pan_y = view->renderer.zoom = 0;
        // Leave the start-up state (every paint draws) behind.
        view->redraw_event();
        // The paint uses up the redraw request, so counting starts from a settled view.
        view->grabFramebuffer();
    }

    int frames() const { return view->renderer.frames_drawn; }

    // Paints now (grabbing runs paintGL at once; repaint() would only
    // schedule it): it draws only on request.
    int frames_after_paint()
    {
        view->grabFramebuffer();
        return frames();
    }

    // sendEvent delivers the event synchronously, so the handler has run when this returns. The
    // event carries both the local and the global position.
    void mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at)
    {
        QMouseEvent event(type, QPointF(at), view->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    }
    // A move changes no button, only which buttons are held.
    void move(QPoint at, Qt::MouseButtons held = Qt::NoButton) { mouse(QEvent::MouseMove, Qt::NoButton, held, at); }

    void key(char c)
    {
        // The character travels only in the event's text; the key code is 0.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QLatin1Char(c)));
        QCoreApplication::sendEvent(view, &press);
    }
};

} // namespace

TEST_F(View, InitialisesStateAndTheBackground)
{
    EXPECT_EQ(view->mouse_mode, MOUSE_NONE);
    // The renderer and volio both point at working, so each edit to working is what gets drawn and
    // saved.
    EXPECT_EQ(view->renderer.volume, &view->working);
    EXPECT_EQ(view->volio.volume, &view->working);
    EXPECT_EQ(view->volio.meshes, &view->renderer.meshes);
    EXPECT_EQ(view->background, QColor(50, 50, 50));
    EXPECT_EQ(view->renderer.clip_planes.current, -1);
    EXPECT_TRUE(view->hasMouseTracking());
    EXPECT_TRUE(view->acceptDrops());
    const QImage frame = view->grabFramebuffer();
    // The top-left 8 x 8 pixels must be within 1 of the background grey.
    EXPECT_TRUE(region_all_near(frame, QRect(0, 0, 8, 8), QColor(50, 50, 50), 1));
}

TEST_F(View, IdleMovesDrawNothingAndOneRedrawDrawsOnce)
{
    // Moves without a button held must not draw.
    const int before = frames_after_paint();
    for (int i = 0; i < 5; ++i)
        move(QPoint(20 + 10 * i, 30));
    QCoreApplication::processEvents();
    EXPECT_EQ(frames_after_paint(), before);

    // A redraw request is one-shot: it leaves drawing at 0 instead of starting continuous drawing.
    view->redraw_event();
    EXPECT_EQ(view->drawing, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(frames_after_paint(), before + 1);
    // A second paint with no new request draws nothing.
    EXPECT_EQ(frames_after_paint(), before + 1);
}

TEST_F(View, LeftDragDrawsEveryMoveUntilTheRelease)
{
    const int before = frames_after_paint();
    // A left press enters trackball mode and sets drawing to 1, so every paint draws until the
    // release.
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(80, 60));
    EXPECT_EQ(view->mouse_mode, MOUSE_TRACKBALL);
    EXPECT_EQ(view->drawing, 1);
    EXPECT_TRUE(view->renderer.arcball.rotating);
    // The press itself yields one frame, and each move one more.
    EXPECT_EQ(frames_after_paint(), before + 1);
    move(QPoint(90, 60), Qt::LeftButton);
    EXPECT_EQ(frames_after_paint(), before + 2);

    // A release that comes before the paint of the last move still shows it.
    const float turned = view->renderer.arcball.transform[0];
    move(QPoint(120, 70), Qt::LeftButton);
    EXPECT_NE(view->renderer.arcball.transform[0], turned);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(120, 70));
    EXPECT_EQ(view->mouse_mode, MOUSE_NONE);
    EXPECT_EQ(view->drawing, 0);
    EXPECT_FALSE(view->renderer.arcball.rotating);
    // The paint after the release still draws once and shows the last move; then drawing stops.
    EXPECT_EQ(frames_after_paint(), before + 3);

    move(QPoint(10, 10));
    // Idle again: the move draws nothing.
    EXPECT_EQ(frames_after_paint(), before + 3);
}

TEST_F(View, ReducedDetailWhileDraggingRestoresTheNominalCount)
{
    view->lod_while_moving = 1;
    // The drag count comes from the count at the press: 257 gives 128. The release sets the
    // nominal 64, not the 257 from before.
    view->renderer.slice_count = 257;
    view->renderer.nominal_slice_count = 64;
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(50, 50));
    EXPECT_EQ(view->renderer.slice_count, 128);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(50, 50));
    EXPECT_EQ(view->renderer.slice_count, 64);

    // Right and middle drags leave the slice count alone.
    mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, QPoint(50, 50));
    EXPECT_EQ(view->renderer.slice_count, 64);
    mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, QPoint(50, 50));
}

TEST_F(View, RightDragZoomsAndMiddleDragDoesNothing)
{
    view->renderer.zoom = 0;
    mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, QPoint(50, 50));
    EXPECT_EQ(view->mouse_mode, MOUSE_ZOOM);
    // 12 pixels down gives a zoom of -12 here.
    move(QPoint(50, 62), Qt::RightButton);   // downwards enlarges: the box shrinks
    EXPECT_EQ(view->renderer.zoom, -12);
    mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, QPoint(50, 62));

    const float zoom = view->renderer.zoom;
    const float rotation = view->renderer.arcball.transform[0];
    // A middle drag changes neither zoom nor rotation.
    mouse(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, QPoint(50, 50));
    EXPECT_EQ(view->mouse_mode, MOUSE_MIDDLE);
    move(QPoint(90, 10), Qt::MiddleButton);
    EXPECT_EQ(view->renderer.zoom, zoom);
    EXPECT_EQ(view->renderer.arcball.transform[0], rotation);
    mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, QPoint(90, 10));
}

TEST_F(View, ClipInteractionDragsThePlaneButStillStartsTheTrackball)
{
    view->clip_interaction = 1;
    // With clip interaction on and plane 0 selected, a left press drags the plane.
    view->renderer.clip_planes.select_plane(0);
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(80, 60));
    EXPECT_EQ(view->mouse_mode, MOUSE_CLIP_PLANE);
    // The trackball is still started even though the plane takes the drag.
    EXPECT_TRUE(view->renderer.arcball.rotating);
    const float rotation = view->renderer.arcball.transform[0];
    move(QPoint(120, 90), Qt::LeftButton);
    // A plane drag does not turn the view.
    EXPECT_EQ(view->renderer.arcball.transform[0], rotation);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(120, 90));
    EXPECT_EQ(view->mouse_mode, MOUSE_NONE);
}

// Each button drives the selected plane of the clip-plane or the Arb2d set
// in its own way (1 left, 2 middle, 3 right); neither the trackball nor the
// zoom moves with it.
TEST_F(View, PlaneDragsTakeTheButtonsClickModeAndLeaveZoomAndTrackball)
{
    // Each button has its own click mode: left 1, middle 2, right 3.
    const struct {
        bool arb2d;
        Qt::MouseButton button;
        int click_mode;
    } cases[] = {
        {false, Qt::LeftButton, 1}, {false, Qt::MiddleButton, 2}, {false, Qt::RightButton, 3},
        {true, Qt::LeftButton, 1},  {true, Qt::MiddleButton, 2},  {true, Qt::RightButton, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.arb2d ? "Arb2d " : "clip ") + std::to_string(c.click_mode));
        PlaneWidgetInCube& set = c.arb2d ? view->renderer.arb2d_planes : view->renderer.clip_planes;
        // Each case turns on one set's switch and turns off the other's.
        view->clip_interaction = c.arb2d ? 0 : 1;
        view->renderer.arb2d_drag = c.arb2d ? 1 : 0;
        set.select_plane(0);
        ASSERT_NE(set.current_plane(), nullptr);
        // The corner is recorded to show that the move shifts the plane.
        const Vector corner = set.current_plane()->corners[0];
        const float zoom = view->renderer.zoom;

        mouse(QEvent::MouseButtonPress, c.button, c.button, QPoint(80, 60));
        EXPECT_EQ(view->mouse_mode, c.arb2d ? MOUSE_ARB2D : MOUSE_CLIP_PLANE);
        // The press passes the button's click mode to the plane's trackball. The release at the
        // end resets it to 0.
        EXPECT_EQ(set.current_plane()->trackball.map_mode, c.click_mode);
        const float rotation = view->renderer.arcball.transform[1];
        move(QPoint(110, 95), c.button);
        const Vector moved = set.current_plane()->corners[0];
        EXPECT_TRUE(moved.x != corner.x || moved.y != corner.y || moved.z != corner.z);
        EXPECT_EQ(view->renderer.arcball.transform[1], rotation);
        EXPECT_EQ(view->renderer.zoom, zoom);
        mouse(QEvent::MouseButtonRelease, c.button, Qt::NoButton, QPoint(110, 95));
        EXPECT_EQ(view->mouse_mode, MOUSE_NONE);
        EXPECT_EQ(set.current_plane()->trackball.map_mode, 0);
    }
    // Cleared here because SetUp leaves arb2d_drag alone.
    view->renderer.arb2d_drag = 0;
}

TEST_F(View, KeysChangeTheRendererAndDrawOnce)
{
    const int before = frames_after_paint();
    key('A');
    // 'A' pans by 5, and the key asks for exactly one draw.
    EXPECT_EQ(view->renderer.pan_x, 5);
    EXPECT_EQ(frames_after_paint(), before + 1);
    EXPECT_EQ(frames_after_paint(), before + 1);

    const float fov = view->renderer.camera.fov;
    key('q');
    // 'q' widens the field of view by 1.
    EXPECT_EQ(view->renderer.camera.fov, fov + 1);
    key('?');   // only redraws
    // 'q' and '?' are both handled before one paint, so together they add one frame.
    EXPECT_EQ(frames_after_paint(), before + 2);
}

TEST_F(View, AResizeDrawsTheNewFramebuffer)
{
    const int before = frames_after_paint();
    view->resize(200, 150);
    // The resize reaches the renderer through the event loop, so the test waits for it.
    ASSERT_TRUE(process_until([&] { return view->renderer.viewport_width == 200; }));
    EXPECT_EQ(view->renderer.viewport_height, 150);
    const QImage frame = view->grabFramebuffer();
    EXPECT_GT(frames(), before);
    EXPECT_TRUE(region_all_near(frame, QRect(0, 0, 8, 8), QColor(50, 50, 50), 1));
    // The bottom-right 8 x 8 pixels of the new 200 x 150 frame are also background.
    EXPECT_TRUE(region_all_near(frame, QRect(192, 142, 8, 8), QColor(50, 50, 50), 1));
}

TEST_F(View, DroppingThreeFilesSignalsTheFirstOnceFromTheEventLoop)
{
    QSignalSpy spy(view, &QtGLWidget::dragndrop_signal);
    QMimeData data;
    // The space in the first path checks that the local-file conversion keeps it.
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/first vol.dat")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.raw")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/c.wlz"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &drop);
    // Inside the drop handler nothing is sent yet; the signal comes later, from the event loop.
    EXPECT_EQ(spy.count(), 0);   // not inside the drop
    ASSERT_TRUE(process_until([&] { return spy.count() > 0; }));
    // The short wait shows that the other two files send no signal.
    QTest::qWait(20);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("/tmp/first vol.dat"));

    // Data without URIs is ignored.
    QMimeData text;
    // Text alone has no URLs; the drop must send nothing.
    text.setText(QStringLiteral("not a file"));
    QDropEvent plain(QPointF(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &plain);
    QTest::qWait(20);
    EXPECT_EQ(spy.count(), 1);
}

// Tells whether a GL callback is running.
class CallbackProbe : public QtGLWidget {
public:
    // True only while this widget's initializeGL or paintGL runs.
    bool in_callback = false;

protected:
    void initializeGL() override
    {
        in_callback = true;
        QtGLWidget::initializeGL();
        in_callback = false;
    }
    void paintGL() override
    {
        in_callback = true;
        QtGLWidget::paintGL();
        in_callback = false;
    }
};

TEST_F(View, StartUpFileIsAnnouncedOnceFromTheEventLoop)
{
    CallbackProbe second;
    // 1 asks the widget to announce a file at start.
    second.startup_file = 1;
    QSignalSpy spy(&second, &QtGLWidget::arc_mode_signal);
    bool inside = false;
    // This records whether the signal ever fires inside a GL callback.
    QObject::connect(&second, &QtGLWidget::arc_mode_signal, [&] { inside = inside || second.in_callback; });
    second.resize(64, 64);
    ASSERT_TRUE(show_and_initialise(second, second));
    ASSERT_TRUE(process_until([&] { return spy.count() > 0; }));
    // Reset to 0 after the announcement, so it is made once.
    EXPECT_EQ(second.startup_file, 0);
    EXPECT_FALSE(inside);   // the load's modal dialog must not run inside a GL callback
    QTest::qWait(20);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(View, CoreHooksShowModalDialogs)
{
    // Both hooks must be set before the dialogs below can open.
    ASSERT_TRUE(bool(core_hooks().progress_dialog));
    ASSERT_TRUE(bool(core_hooks().warning_box));
    {
        // Shown at the first step, not once the work has run a while.
        const int saved_delay = WorkProgress::show_after_ms;
        // With a delay of 0 the dialog shows at the first step. The delay is restored before the
        // asserts that follow.
        WorkProgress::show_after_ms = 0;
        auto progress = open_progress_dialog(QStringLiteral("Loading RAW Volume..."), 10);
        // step returns false while the work goes on and true once it is cancelled.
        EXPECT_FALSE(progress->step(1));
        WorkProgress::show_after_ms = saved_delay;
        QProgressDialog* dialog = nullptr;
        // The dialog is found by searching all widgets, since the returned object hides it.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<QProgressDialog*>(w))
                dialog = d;
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), QStringLiteral("progress"));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Please Wait"));
        EXPECT_EQ(dialog->labelText(), QStringLiteral("Loading RAW Volume..."));
        EXPECT_EQ(dialog->maximum(), 10);
        EXPECT_TRUE(dialog->isModal());
        ASSERT_NE(dialog->findChild<QPushButton*>(), nullptr);
        EXPECT_EQ(dialog->findChild<QPushButton*>()->text(), QStringLiteral("Cancel"));
        // A title and a close button, no minimise or maximise button; and
        // minimised anyway, it is back at once.
        const Qt::WindowFlags flags = dialog->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint) && flags.testFlag(Qt::WindowTitleHint)
                    && flags.testFlag(Qt::WindowCloseButtonHint))
            << flags;
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) << flags;
        // The step after the minimise brings the dialog back.
        dialog->showMinimized();
        EXPECT_FALSE(progress->step(2));
        EXPECT_FALSE(dialog->isMinimized());
        EXPECT_TRUE(dialog->isVisible());
        // "Cancel" ends the work at its next step; the box stays until then.
        dialog->findChild<QPushButton*>()->click();
        EXPECT_TRUE(progress->step(3));
        EXPECT_TRUE(dialog->isVisible());
    }

    QString title, text;
    int icon = -1;
    // The warning box blocks until it is closed. This timer checks every 10 ms for the active
    // modal box, records it and presses Ok.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        }
    });
    closer.start(10);
    show_warning_box(QStringLiteral("WARNING"), QStringLiteral("No volume loaded. \n"));
    EXPECT_EQ(title, QStringLiteral("WARNING"));
    EXPECT_EQ(text, QStringLiteral("No volume loaded. \n"));
    EXPECT_EQ(icon, int(QMessageBox::Warning));
}

// A progress dialog opened outside any work is work of its own; one opened
// while it runs is a stage of it. A stage its caller keeps past that work's
// end steps nothing (it held the finished work and stepped freed memory).
TEST_F(View, StageKeptPastItsWorkStepsNothing)
{
    // The delay is 0 so the inner stage's dialog shows at once.
    const int saved_delay = WorkProgress::show_after_ms;
    WorkProgress::show_after_ms = 0;
    const auto progress_dialogs = [] {
        std::vector<QProgressDialog*> found;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<QProgressDialog*>(w))
                found.push_back(d);
        return found;
    };
    auto outer = open_progress_dialog(QStringLiteral("Loading RAW Volume..."), 10);
    auto inner = open_progress_dialog(QStringLiteral("Creating 2D Texture maps..."), 4);
    EXPECT_FALSE(inner->step(1));
    // Only one dialog exists, the outer work's, and it shows the inner stage's label.
    ASSERT_EQ(progress_dialogs().size(), 1u);
    EXPECT_EQ(progress_dialogs().front()->labelText(), QStringLiteral("Creating 2D Texture maps..."));
    // Ending the outer work closes its dialog.
    outer.reset();
    EXPECT_TRUE(progress_dialogs().empty());
    // The stage kept past its work shows no dialog; neither does long_step_ahead.
    EXPECT_FALSE(inner->step(2));
    inner->long_step_ahead(1000);
    EXPECT_TRUE(progress_dialogs().empty());
    inner.reset();
    WorkProgress::show_after_ms = saved_delay;
}
