// Input given while a menu load holds the program, sent as real X input
// from another connection: the "Please Wait" box's close button, then at
// once a click on an open editor's "Reload" or the main window's close,
// or Escape struck on the box. None of it may reach the program's other
// windows: the load ends with the new volume everywhere, the box stays up
// until then, and the window lives; the box's close and Escape act as its
// "Cancel" where the stage can stop.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <GL/gl.h>

#include <QCloseEvent>
#include <QFile>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <gtest/gtest.h>

#include "InputDuringWork.h"
#include "MainWindowDriver.h"
#include "SyntheticVolumes.h"
#include "XInputScript.h"

namespace {

using Clock = XInputScript::Clock;

// The stage after the file is read, while the copies for Undo and Reload
// are being made (on a thread of their own), and the 3D texture's upload.
const char* const kPreparingViews = "Preparing the views...";
const char* const kTexture3D = "Loading 3D Texture map...";

// The new volume, one channel loaded as RGBA: 512 x 512 x `depth`, deep
// enough that the stage the input aims at still holds the program, with a
// wide margin, when the input has been sent. The volume shown before it has
// another size, so a stale copy shows.
constexpr int kBigSide = 512;
constexpr int kSmallW = 64, kSmallH = 64, kSmallD = 32;

// What the X input of one case is, given the windows it goes to.
struct Targets {
    unsigned long box, main_window;
    QPoint reload;   // the centre of the transfer editor's "Reload", on screen
};
using Script = std::vector<XInputScript::Step> (*)(const Targets&);

// Input given to the box itself in the program, at once: Escape as the
// keyboard gives it (through the shortcuts first), or a close of its
// window, as a title bar's close button asks for it.
enum class BoxInput { Nothing, EscapeKey, WindowClose };

struct InputCase {
    const char* name;
    int depth;              // of the new volume
    const char* stage;      // the box's label that starts the input
    Script script;          // X input, or null
    BoxInput box_input;     // input to the box, given in the program
    bool stops_read;        // the input cancels the file's reading
};

std::ostream& operator<<(std::ostream& os, const InputCase& c)
{
    return os << c.name;
}

// As the views are prepared (the copies are being made meanwhile): the
// box's close, then at once a click on "Reload". A short pause first lets
// the program go back to its work, so both queue for one poll.
std::vector<XInputScript::Step> close_box_then_reload(const Targets& t)
{
    return {XInputScript::close_window(t.box, 15), XInputScript::click_at(t.reload)};
}

// The same, with the main window's close in place of the click.
std::vector<XInputScript::Step> close_box_then_main_window(const Targets& t)
{
    return {XInputScript::close_window(t.box, 15), XInputScript::close_window(t.main_window)};
}

// Inside the 3D texture's upload, one call that polls nothing: the box's
// close, and a click on "Reload" as a person gives it 150 ms later. Both
// wait for the poll after the upload. (A 512^3 upload takes about half a
// second here, a 512 x 512 x 256 one too little for the click.)
std::vector<XInputScript::Step> close_box_then_reload_later(const Targets& t)
{
    return {XInputScript::close_window(t.box, 20), XInputScript::click_at(t.reload, 150)};
}

const char* const kReading = "Loading RAW Volume...";

// Escape from the keyboard, as the window system sends it: the box is
// given the keyboard focus (as a window manager gives it to a new window)
// and the key is struck, both at once, early in the read.
std::vector<XInputScript::Step> escape_key_on_the_box(const Targets& t)
{
    return {XInputScript::focus(t.box), XInputScript::key(XK_Escape)};
}

// The box's close and Escape act as its "Cancel" in a stage that can stop
// (the read), and do nothing in one that cannot; neither hides it.
const InputCase kCases[] = {
    {"ReloadClickAfterTheRead", 256, kPreparingViews, close_box_then_reload, BoxInput::Nothing, false},
    {"ReloadClickDuringTextureUpload", 512, kTexture3D, close_box_then_reload_later, BoxInput::Nothing, false},
    {"EscapeWhileReading", 256, kReading, nullptr, BoxInput::EscapeKey, true},
    {"EscapeKeyFromTheKeyboardWhileReading", 512, kReading, escape_key_on_the_box, BoxInput::Nothing, true},
    {"CloseWhileReading", 256, kReading, nullptr, BoxInput::WindowClose, true},
    {"EscapeAfterTheRead", 256, kPreparingViews, nullptr, BoxInput::EscapeKey, false},
    {"CloseAfterTheRead", 256, kPreparingViews, nullptr, BoxInput::WindowClose, false},
    // Last: where the window goes, the load crashes the whole run.
    {"MainWindowCloseAfterTheRead", 256, kPreparingViews, close_box_then_main_window, BoxInput::Nothing, false},
};

void give(QProgressDialog* box, BoxInput input)
{
    if (input == BoxInput::EscapeKey)
        QTest::keyClick(box, Qt::Key_Escape);
    else if (input == BoxInput::WindowClose) {
        // What the window system's request becomes: a close of the box's window.
        QCloseEvent close;
        QCoreApplication::sendEvent(box->windowHandle(), &close);
    }
}

// Bytes of the working volume's last data slice that are not zero.
std::size_t last_slice_filled(const Volume& v)
{
    const std::size_t slice = std::size_t(v.texwidth) * std::size_t(v.texheight) * 4;
    const unsigned char* last = v.voxels + std::size_t(v.texdepth - 1) * slice;
    return std::size_t(std::count_if(last, last + slice, [](unsigned char b) { return b != 0; }));
}

class InputDuringLoad : public ::testing::TestWithParam<InputCase> {
protected:
    static std::unique_ptr<QTemporaryDir> dir;
    static QString small;

    static void SetUpTestSuite()
    {
        dir = std::make_unique<QTemporaryDir>();
        small = dir->path() + "/small.dat";
        ASSERT_TRUE(write_raw_pair(small.toStdString(), kSmallW, kSmallH, kSmallD, 1,
                                   make_synthetic_data(SyntheticKind::Gradient, kSmallW, kSmallH, kSmallD, 1)));
    }
    static void TearDownTestSuite() { dir.reset(); }

    // The new volume of that depth, written when first asked for.
    static QString big(int depth)
    {
        const QString name = dir->path() + QString("/big%1.dat").arg(depth);
        if (!QFile::exists(name)) {
            EXPECT_TRUE(write_raw_pair(name.toStdString(), kBigSide, kBigSide, depth, 1,
                                       make_synthetic_data(SyntheticKind::Coordinate, kBigSide, kBigSide, depth, 1)));
        }
        return name;
    }

    QPointer<QtMainWindow> window;
    void TearDown() override { delete window.data(); }

    QPoint reload_centre() const
    {
        QPushButton* reload = window->transfer_editor->helpButton();
        return reload->mapToGlobal(reload->rect().center());
    }

    // The size of the 3D texture the view draws.
    void texture_3d_size(int size[3]) const
    {
        QtGLWidget* v = window->view();
        size[0] = size[1] = size[2] = 0;
        if (!v->make_gl_current())
            return;
        glBindTexture(GL_TEXTURE_3D, 0);
        glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &size[0]);
        glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_HEIGHT, &size[1]);
        glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &size[2]);
        v->doneCurrent();
    }
};

std::unique_ptr<QTemporaryDir> InputDuringLoad::dir;
QString InputDuringLoad::small;

TEST_P(InputDuringLoad, ReachesNoWindowButTheBox)
{
    const InputCase& c = GetParam();
    const QString big = InputDuringLoad::big(c.depth);
    open_beside_transfer_editor(window, small);
    if (HasFatalFailure())
        return;
    QtGLWidget* view = window->view();
    ASSERT_EQ(view->renderer.render_mode, RENDER_3D_TEXTURE);
    QPushButton* reload = window->transfer_editor->helpButton();
    ASSERT_NE(reload, nullptr);
    ASSERT_EQ(reload->text(), "Reload");
    QSignalSpy reloads(reload, &QPushButton::clicked);
    {
        // With no load running, the same click reaches "Reload": what the
        // load's input misses, it misses for the load alone.
        XInputScript aim;
        ASSERT_TRUE(aim.open()) << "no X connection, or no XTest on the server";
        aim.start({XInputScript::click_at(reload_centre())});
        ASSERT_TRUE(wait_until([&] { return reloads.count() == 1; }, 5000)) << "the click misses \"Reload\"";
        reloads.clear();
    }

    // The box is up from the start, whatever stage the input aims at.
    const ProgressBoxDelay at_once(0);
    XInputScript input;
    ASSERT_TRUE(input.open());
    const Targets targets{0, window->winId(), reload_centre()};
    const Clock::time_point start = Clock::now();
    bool given = false;
    BoxWatch watch(start, c.stage, [&](QProgressDialog* box) {
        given = true;
        give(box, c.box_input);
        if (c.script) {
            Targets t = targets;
            t.box = box->winId();
            input.start(c.script(t));
        }
    });

    ModalDriver driver;
    driver.then(ModalDriver::choose_file(big));
    driver.then(ModalDriver::press("RGBA"));
    menu_item(window->import_menu, "&RAW Volume")->trigger();
    const Clock::time_point returned = Clock::now();
    // Whatever input was held back is handled now, if at all.
    QTest::qWait(500);

    std::printf("%s: load returned at %lld ms; input started %lld ms, done %lld ms; box:", c.name,
                ms_since(start, returned), input.started() ? ms_since(start, input.started_at()) : -1LL,
                input.finished() ? ms_since(start, input.finished_at()) : -1LL);
    watch.print();

    // The input was given during the load, or the checks below prove nothing.
    ASSERT_TRUE(watch.shown) << "the box never showed";
    ASSERT_TRUE(given) << "the box never said " << c.stage;
    if (c.script) {
        ASSERT_TRUE(wait_until([&] { return input.finished(); }, 5000));
        EXPECT_TRUE(input.finished_at() < returned) << "the input came after the load";
    }

    EXPECT_TRUE(watch.hides.empty()) << "the box was hidden while the load ran, in \""
                                     << (watch.hides.empty() ? "" : qPrintable(watch.hides.front().text)) << "\"";
    EXPECT_EQ(reloads.count(), 0) << "a click meant for Reload reached it";
    ASSERT_TRUE(window) << "the main window was closed by a request sent during the load";

    // The new volume everywhere: the working volume, the copies for
    // Reload and Undo, and the 3D texture drawn.
    EXPECT_EQ(view->working.file_name.toStdString(), big.toStdString());
    EXPECT_EQ(view->working.texwidth, kBigSide);
    EXPECT_EQ(view->working.texheight, kBigSide);
    EXPECT_EQ(view->working.texdepth, c.depth);
    EXPECT_TRUE(same_voxels(view->working, view->loaded));
    EXPECT_TRUE(same_voxels(view->loaded, view->backup));
    // A cancelled read keeps what it read, and the load goes on from there.
    if (c.stops_read)
        EXPECT_EQ(last_slice_filled(view->working), 0u) << "the read was not cancelled";
    else
        EXPECT_GT(last_slice_filled(view->working), 0u) << "the read stopped short";
    int texture[3];
    texture_3d_size(texture);
    EXPECT_EQ(texture[0], kBigSide);
    EXPECT_EQ(texture[1], kBigSide);
    EXPECT_EQ(texture[2], c.depth);
}

INSTANTIATE_TEST_SUITE_P(Cases, InputDuringLoad, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<InputCase>& info) { return info.param.name; });

} // namespace
