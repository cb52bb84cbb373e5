// Input given while the 2D texture stacks are rebuilt under their progress
// box, outside a load, sent as real X input from another connection: the
// work is started by a click on the control a person uses (the transfer
// editor's "Reload" or "Undo", or "2D Textures Maps" in the torn-off
// "Rendering Mode" menu); once the box shows, the box's close (or Escape
// struck on it) and a second click on the same control, or the main
// window's close, go in one batch. None of it may reach any window but the
// box: the second click starts no second rebuild inside the first, the box
// stays until the work is over, the close acts as its "Cancel", and no
// texture name is left alive that no stack holds.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <GL/gl.h>

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <gtest/gtest.h>

#include "InputDuringWork.h"
#include "LiveTextures.h"
#include "MainWindowDriver.h"
#include "SyntheticVolumes.h"
#include "XInputScript.h"

namespace {

using Clock = XInputScript::Clock;

// Long enough a rebuild that input sent once its first upload pass shows
// is taken in while passes remain, with a wide margin (each of the three
// passes uploads 256 slices of 256 x 256 texels and their mipmaps).
constexpr int kSide = 256;
const char* const kFirstUpload = "Loading XY 2D Texture maps...";

// What starts the rebuild and what the second click aims at.
enum class Control { Reload, Undo, Switch2D };
// What the box is given: its title-bar close, or Escape from the keyboard.
enum class BoxInput { Close, EscapeKey };
// What follows at once: a click on the same control, or the main window's close.
enum class Then { ClickAgain, CloseMainWindow };

struct RebuildCase {
    const char* name;
    Control control;
    BoxInput box_input;
    Then then;
};

std::ostream& operator<<(std::ostream& os, const RebuildCase& c)
{
    return os << c.name;
}

const RebuildCase kCases[] = {
    {"ReloadClickInsideReload", Control::Reload, BoxInput::Close, Then::ClickAgain},
    {"UndoClickInsideUndo", Control::Undo, BoxInput::Close, Then::ClickAgain},
    {"Switch2DClickInsideSwitch2D", Control::Switch2D, BoxInput::Close, Then::ClickAgain},
    {"EscapeKeyThenReloadClick", Control::Reload, BoxInput::EscapeKey, Then::ClickAgain},
    // Last: where the window goes, the rebuild crashes the whole run.
    {"MainWindowCloseInsideUndo", Control::Undo, BoxInput::Close, Then::CloseMainWindow},
};

// The names the three stacks hold (0 marks a slice without image).
int names_held(const QtGLWidget* v)
{
    int held = 0;
    for (const std::vector<GLuint>* names : {&v->renderer.xy_names, &v->renderer.xz_names, &v->renderer.yz_names})
        held += int(names->size() - std::size_t(std::count(names->begin(), names->end(), 0u)));
    return held;
}

bool any_slice_without_image(const QtGLWidget* v)
{
    for (const std::vector<GLuint>* names : {&v->renderer.xy_names, &v->renderer.xz_names, &v->renderer.yz_names})
        if (std::count(names->begin(), names->end(), 0u) > 0)
            return true;
    return false;
}

class InputDuringRebuild : public ::testing::TestWithParam<RebuildCase> {
protected:
    static std::unique_ptr<QTemporaryDir> dir;
    static QString volume;

    static void SetUpTestSuite()
    {
        dir = std::make_unique<QTemporaryDir>();
        volume = dir->path() + "/cube.dat";
        ASSERT_TRUE(write_raw_pair(volume.toStdString(), kSide, kSide, kSide, 1,
                                   make_synthetic_data(SyntheticKind::Coordinate, kSide, kSide, kSide, 1)));
    }
    static void TearDownTestSuite() { dir.reset(); }

    QPointer<QtMainWindow> window;
    QPointer<QMenu> torn_off;
    void TearDown() override
    {
        delete torn_off.data();
        delete window.data();
    }

    // The main window and the transfer editor beside it, and the
    // "Rendering Mode" menu torn off below the editor, where the box leaves
    // it uncovered.
    void open_windows()
    {
        open_beside_transfer_editor(window, volume);
        if (HasFatalFailure())
            return;
        QtMainWindow* w = window;
        QtTransferFunctionEditorDialogue* editor = w->transfer_editor;
        w->render_menu->showTearOffMenu(QPoint(w->frameGeometry().right() + 20, editor->frameGeometry().bottom() + 20));
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(top))
                if (menu != w->render_menu && menu->isVisible() && menu->actions().contains(w->render_items[0]))
                    torn_off = menu;
        ASSERT_TRUE(torn_off) << "the torn-off menu is not on screen";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(torn_off, 30000));
        QTest::qWait(100);
    }

    QPoint centre_of(Control control) const
    {
        if (control == Control::Switch2D)
            return torn_off->mapToGlobal(torn_off->actionGeometry(window->render_items[0]).center());
        QPushButton* b = control == Control::Reload ? window->transfer_editor->helpButton()
                                                    : window->transfer_editor->defaultButton();
        return b->mapToGlobal(b->rect().center());
    }
};

std::unique_ptr<QTemporaryDir> InputDuringRebuild::dir;
QString InputDuringRebuild::volume;

TEST_P(InputDuringRebuild, ReachesNoWindowButTheBox)
{
    const RebuildCase& c = GetParam();
    open_windows();
    if (HasFatalFailure())
        return;
    QtGLWidget* view = window->view();
    QPushButton* reload = window->transfer_editor->helpButton();
    QPushButton* undo = window->transfer_editor->defaultButton();
    ASSERT_TRUE(reload && undo);
    ASSERT_EQ(reload->text(), "Reload");
    ASSERT_EQ(undo->text(), "Undo");

    // Stacks of the volume to start from; for the switch, 3D drawn over them.
    window->render0_event();
    if (c.control == Control::Switch2D)
        window->render1_event();
    ASSERT_FALSE(any_slice_without_image(view));
    ASSERT_TRUE(view->make_gl_current());
    // Names alive besides the stacks' (the slice views' own, for one).
    const int names_besides = live_texture_names() - names_held(view);
    view->doneCurrent();

    QSignalSpy reloads(reload, &QPushButton::clicked);
    QSignalSpy undos(undo, &QPushButton::clicked);
    QSignalSpy switches(window->render_items[0], &QAction::triggered);
    QSignalSpy& started = c.control == Control::Reload ? reloads : c.control == Control::Undo ? undos : switches;
    const QPoint control = centre_of(c.control);

    const ProgressBoxDelay at_once(0);
    XInputScript input;
    ASSERT_TRUE(input.open()) << "no X connection, or no XTest on the server";
    const Clock::time_point start = Clock::now();
    bool given = false;
    long long box_last_seen = -1;
    BoxWatch watch(start, kFirstUpload, [&](QProgressDialog* box) {
        given = true;
        std::vector<XInputScript::Step> steps;
        if (c.box_input == BoxInput::Close)
            steps.push_back(XInputScript::close_window(box->winId(), 15));
        else {
            steps.push_back(XInputScript::focus(box->winId(), 15));
            steps.push_back(XInputScript::key(XK_Escape, 30));
        }
        if (c.then == Then::ClickAgain)
            steps.push_back(XInputScript::click_at(control));
        else
            steps.push_back(XInputScript::close_window(window->winId()));
        input.start(steps);
    });
    QTimer seen;
    QObject::connect(&seen, &QTimer::timeout, [&] {
        if (!progress_dialogs().empty())
            box_last_seen = ms_since(start, Clock::now());
    });
    seen.start(0);

    XInputScript click;
    ASSERT_TRUE(click.open());
    click.start({XInputScript::click_at(control)});
    // The work runs inside the event loop from the click's delivery; the
    // test's own checks come back once it is over.
    ASSERT_TRUE(wait_until([&] { return started.count() >= 1 && progress_dialogs().empty(); }, 60000))
        << "the click never started the rebuild";
    const Clock::time_point returned = Clock::now();
    // Whatever input was held back is handled now, if at all.
    QTest::qWait(500);
    seen.stop();

    std::printf("%s: work over at %lld ms, box last seen %lld ms; input started %lld ms, done %lld ms; box:", c.name,
                ms_since(start, returned), box_last_seen,
                input.started() ? ms_since(start, input.started_at()) : -1LL,
                input.finished() ? ms_since(start, input.finished_at()) : -1LL);
    watch.print();

    // The input was given during the work, or the checks below prove nothing.
    ASSERT_TRUE(watch.shown) << "the box never showed";
    ASSERT_TRUE(given) << "the box never said " << kFirstUpload;
    ASSERT_TRUE(wait_until([&] { return input.finished(); }, 5000));
    EXPECT_LT(ms_since(start, input.finished_at()), box_last_seen) << "the input came after the work";

    EXPECT_TRUE(watch.hides.empty()) << "the box was hidden while the work ran, in \""
                                     << (watch.hides.empty() ? "" : qPrintable(watch.hides.front().text)) << "\"";
    ASSERT_TRUE(window) << "the main window was closed by a request sent during the work";
    EXPECT_EQ(started.count(), 1) << "a click meant for the control that started the work reached it";
    EXPECT_EQ(reloads.count() + undos.count() + switches.count(), 1);
    EXPECT_TRUE(any_slice_without_image(view)) << "the box's close or Escape did not cancel the pass it came in";

    ASSERT_TRUE(view->make_gl_current());
    const int names_after = live_texture_names();
    view->doneCurrent();
    EXPECT_EQ(names_after, names_besides + names_held(view)) << "texture names alive that no stack holds";
}

INSTANTIATE_TEST_SUITE_P(Cases, InputDuringRebuild, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RebuildCase>& info) { return info.param.name; });

// A file dropped on the view loads from the event loop once the drop is
// handled. Work started before that turn comes (a Reload, at once) goes
// first: the load waits until it is over, where run inside it the load
// replaced the volume that the work's texture build was still reading.
TEST(WorkAskedForDuringWork, DroppedFileLoadsAfterAReloadStartedAtOnce)
{
    QTemporaryDir dir;
    const QString first = dir.path() + "/first.dat", dropped = dir.path() + "/dropped.dat";
    ASSERT_TRUE(write_raw_pair(first.toStdString(), 96, 96, 96, 1,
                               make_synthetic_data(SyntheticKind::Coordinate, 96, 96, 96, 1)));
    ASSERT_TRUE(write_raw_pair(dropped.toStdString(), 40, 24, 16, 1,
                               make_synthetic_data(SyntheticKind::Gradient, 40, 24, 16, 1)));
    QtMainWindow* opened = nullptr;
    ASSERT_TRUE(open_main_window(opened, first));
    std::unique_ptr<QtMainWindow> window(opened);
    QtGLWidget* view = window->view();
    ASSERT_TRUE(wait_until([&] { return view->backup.has_voxels() && progress_dialogs().empty(); }));
    window->render0_event();

    bool reloading = false;
    int loads = 0, loads_inside = 0;
    QObject::connect(window.get(), &QtMainWindow::load_begins_signal, [&] {
        ++loads;
        loads_inside += reloading;
    });
    const ProgressBoxDelay at_once(0);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &drop);
    reloading = true;
    view->reload_slot();
    reloading = false;

    EXPECT_EQ(loads_inside, 0) << "the dropped file was loaded inside the Reload";
    ASSERT_TRUE(wait_until([&] { return view->working.width == 40 && progress_dialogs().empty(); }))
        << "the dropped file was never loaded";
    QTest::qWait(200);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(view->working.file_name, dropped);
    EXPECT_EQ(view->working.height, 24);
    EXPECT_EQ(view->working.depth, 16);
}

} // namespace
