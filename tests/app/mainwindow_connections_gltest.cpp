// Every connection the main window makes between its components, one row
// each: sender, signal, receiver, slot. Senders and receivers are found by
// object name; the signal and the slot are taken as member pointers, so a
// row whose signal or slot has gone or changed its arguments does not
// build. The check counts what leaves each signal, then takes each row's
// connection away, so it runs on a window of its own that is thrown away
// afterwards.
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QMetaMethod>
#include <gtest/gtest.h>

#include "MainWindowDriver.h"
#include "QtBrightContWidget.h"
#include "QtCLippingWidget.h"
#include "QtDomainEditorDialogue.h"
#include "QtDomainWidget.h"
#include "QtFloodFillWidget.h"
#include "QtFilterWidget.h"
#include "QtHSVRemapWidget.h"
#include "QtIsoSurfaceWidget.h"
#include "QtMeasureWidget.h"
#include "QtMiscWidget.h"
#include "QtRGBRemapWidget.h"
#include "QtScaleWidget.h"
#include "QtSliceFrame.h"
#include "QtThresholdWidget.h"
#include "QtTransferFunctionEditorDialogue.h"
#include "QtTransferFunctionWidget.h"
#include "QtTransformEditorDialogue.h"
#include "QtVolumeEditorDialogue.h"

namespace {

// Only the specialization below is defined, so a signal or slot given as anything but a non-const
// member function returning void, such as a const member or one returning a value, leaves this
// type incomplete and the row fails to build.
template <class F>
struct Member;
// Class is the class that declares the member, and Arguments holds each parameter with reference
// and const stripped, so a slot taking const QString& matches a signal passing QString.
template <class C, class... A>
struct Member<void (C::*)(A...)> {
    using Class = C;
    using Arguments = std::tuple<std::decay_t<A>...>;
};

// Outcome of taking one row's connection away: Connected when a matching connection was broken,
// Missing when none was found, WrongClass when either object of that name is not of the member's
// class.
enum class Found { Connected, Missing, WrongClass };

// GoogleTest finds this overload by argument-dependent lookup, as it sits in the same namespace as
// Found, and uses it to print a Found in a failed EXPECT_EQ as words rather than as raw bytes.
void PrintTo(Found f, std::ostream* os)
{
    *os << (f == Found::Connected ? "connected" : f == Found::Missing ? "not connected" : "an object of another class");
}

// One row of the table: the names are looked up in the window by find_object, while the typed
// member pointers live only inside take, so rows of different classes fit in one vector.
struct Wire {
    const char* sender;
    const char* receiver;
    QByteArray signal;   // its signature, for the messages
    // Takes the row's connection away; Connected when it was there.
    std::function<Found(QObject* sender, QObject* receiver)> take;
};

// Signal and Slot are deduced from the member pointers; S and R, the classes declaring them, are
// what the closure casts the found objects to.
template <class Signal, class Slot>
Wire wire(const char* sender, Signal signal, const char* receiver, Slot slot)
{
    using S = typename Member<Signal>::Class;
    using R = typename Member<Slot>::Class;
    // Stricter than Qt, which lets a slot take fewer arguments than its signal: here the lists
    // must be equal after decay, so a row whose slot drops or changes an argument fails to build.
    static_assert(std::is_same_v<typename Member<Signal>::Arguments, typename Member<Slot>::Arguments>,
                  "a signal reaches a slot with the same argument list");
    // methodSignature gives the signal's name and parameter types without the return type; the
    // same bytes key rows_per_signal and feed ReceiverCount::of. take is left empty here and
    // filled next.
    Wire w{sender, receiver, QMetaMethod::fromSignal(signal).methodSignature(), {}};
    // The member pointers are captured by value, so the closure still holds them after wire
    // returns.
    w.take = [signal, slot](QObject* s, QObject* r) {
        // qobject_cast yields null when the object is not an S or R, or a subclass of one, which
        // turns a name given to an object of another class into WrongClass instead of a call on
        // the wrong type.
        S* from = qobject_cast<S*>(s);
        R* to = qobject_cast<R*>(r);
        if (!from || !to)
            return Found::WrongClass;
        // The member-pointer form of disconnect matches sender, signal, receiver and slot together
        // and returns true only when it broke a connection; that connection is then gone, so a
        // second take on the same row gives Missing.
        return QObject::disconnect(from, signal, to, slot) ? Found::Connected : Found::Missing;
    };
    return w;
}

// By object name: "window" is the main window itself, "editor" the central
// window, "glvoxel" the 3D view, "xylb", "xzlb" and "yzlb" the slice frames;
// the editor dialogs and their panels by their own names.
std::vector<Wire> main_window_wires()
{
    // A signal may appear in several rows, one per receiver: xylb's pixel_signal has two rows, to
    // glvoxel and to window, so the test expects two receivers on it. Rows reaching the same slot,
    // as glvoxel's reload_slot from three editors, differ in sender and are counted apart.
    return {
        // The main window to the view and the central window.
        wire("window", &QtMainWindow::redraw_event, "glvoxel", &QtGLWidget::redraw_event),
        wire("window", &QtMainWindow::frames_redraw_signal, "editor", &QtGLObjectWindow::frames_redraw_slot),
        // The slice frames.
        wire("xylb", &QtSliceFrame::pixel_signal, "glvoxel", &QtGLWidget::pixelXY_slot),
        wire("xzlb", &QtSliceFrame::pixel_signal, "glvoxel", &QtGLWidget::pixelXZ_slot),
        wire("yzlb", &QtSliceFrame::pixel_signal, "glvoxel", &QtGLWidget::pixelYZ_slot),
        wire("xylb", &QtSliceFrame::pixel_signal, "window", &QtMainWindow::pixelXY_slot),
        wire("xzlb", &QtSliceFrame::pixel_signal, "window", &QtMainWindow::pixelXZ_slot),
        wire("yzlb", &QtSliceFrame::pixel_signal, "window", &QtMainWindow::pixelYZ_slot),
        wire("xylb", &QtSliceFrame::selected_signal, "xzlb", &QtSliceFrame::selected_slot),
        wire("xylb", &QtSliceFrame::selected_signal, "yzlb", &QtSliceFrame::selected_slot),
        wire("xzlb", &QtSliceFrame::selected_signal, "xylb", &QtSliceFrame::selected_slot),
        wire("xzlb", &QtSliceFrame::selected_signal, "yzlb", &QtSliceFrame::selected_slot),
        wire("yzlb", &QtSliceFrame::selected_signal, "xzlb", &QtSliceFrame::selected_slot),
        wire("yzlb", &QtSliceFrame::selected_signal, "xylb", &QtSliceFrame::selected_slot),
        wire("xzlb", &QtSliceFrame::end_linesegment_signal, "glvoxel", &QtGLWidget::end_linesegment_slot),
        wire("xylb", &QtSliceFrame::end_linesegment_signal, "glvoxel", &QtGLWidget::end_linesegment_slot),
        wire("yzlb", &QtSliceFrame::end_linesegment_signal, "glvoxel", &QtGLWidget::end_linesegment_slot),
        // The clipping editor and its panel.
        wire("QtTransformEditor", &QtTransformEditorDialogue::reload_signal, "glvoxel", &QtGLWidget::reload_slot),
        wire("QtTransformEditor", &QtTransformEditorDialogue::undo_signal, "glvoxel", &QtGLWidget::undo_slot),
        wire("QtTransformEditor", &QtTransformEditorDialogue::close_signal, "glvoxel", &QtGLWidget::close_slot),
        wire("QtTransformEditor", &QtTransformEditorDialogue::clip_signal, "glvoxel", &QtGLWidget::clip_slot),
        wire("cliptab", &QtCLippingWidget::cutplane_resetall_signal, "glvoxel", &QtGLWidget::cutplane_resetall_slot),
        wire("cliptab", &QtCLippingWidget::cutplane_resetcurrent_signal, "glvoxel", &QtGLWidget::cutplane_resetcurrent_slot),
        wire("cliptab", &QtCLippingWidget::cutplane_select_signal, "glvoxel", &QtGLWidget::cutplane_select_slot),
        wire("cliptab", &QtCLippingWidget::cutplane_invert_signal, "glvoxel", &QtGLWidget::cutplane_invert_slot),
        wire("cliptab", &QtCLippingWidget::cutplane_showall_signal, "glvoxel", &QtGLWidget::cutplane_showall_slot),
        wire("cliptab", &QtCLippingWidget::cutplane_load_signal, "glvoxel", &QtGLWidget::cutplane_load_slot),
        wire("cliptab", &QtCLippingWidget::cutplane_save_signal, "glvoxel", &QtGLWidget::cutplane_save_slot),
        // The measure editor's panels.
        wire("measuretab", &QtMeasureWidget::linesegment_signal, "glvoxel", &QtGLWidget::linesegment_slot),
        wire("measuretab", &QtMeasureWidget::start_linesegment_signal, "glvoxel", &QtGLWidget::start_linesegment_slot),
        wire("measuretab", &QtMeasureWidget::del_line_signal, "glvoxel", &QtGLWidget::del_line_slot),
        wire("measuretab", &QtMeasureWidget::linesegment_getinfo_signal, "glvoxel", &QtGLWidget::linesegment_getinfo_slot),
        wire("measuretab", &QtMeasureWidget::linesegment_setinfo_signal, "glvoxel", &QtGLWidget::linesegment_setinfo_slot),
        wire("measuretab", &QtMeasureWidget::save_linesegments_signal, "glvoxel", &QtGLWidget::save_linesegments_slot),
        wire("measuretab", &QtMeasureWidget::load_linesegments_signal, "glvoxel", &QtGLWidget::load_linesegments_slot),
        wire("scaletab", &QtScaleWidget::objectives_signal, "glvoxel", &QtGLWidget::objectives_slot),
        wire("scaletab", &QtScaleWidget::magnifications_signal, "glvoxel", &QtGLWidget::magnifications_slot),
        // The transfer-function editor and its panels; the RGB remap goes to
        // the view's HSV remap slot.
        wire("QtTransferFunction", &QtTransferFunctionEditorDialogue::reload_signal, "glvoxel", &QtGLWidget::reload_slot),
        wire("QtTransferFunction", &QtTransferFunctionEditorDialogue::undo_signal, "glvoxel", &QtGLWidget::undo_slot),
        wire("QtTransferFunction", &QtTransferFunctionEditorDialogue::close_signal, "glvoxel", &QtGLWidget::close_slot),
        wire("transfertab", &QtTransferFunctionWidget::transfer_function_signal, "glvoxel", &QtGLWidget::transfer_function_slot),
        wire("transfertab", &QtTransferFunctionWidget::rebuild_histogram_signal, "glvoxel", &QtGLWidget::rebuild_histogram_slot),
        wire("hsv_remap_tab", &QtHSVRemapWidget::hsv_remap_signal, "glvoxel", &QtGLWidget::hsv_remap_slot),
        wire("rgb_remap_tab", &QtRGBRemapWidget::rgb_remap_signal, "glvoxel", &QtGLWidget::hsv_remap_slot),
        wire("misc_tab", &QtMiscWidget::rgb_invert_signal, "glvoxel", &QtGLWidget::rgb_invert_slot),
        wire("misc_tab", &QtMiscWidget::hsv_invert_signal, "glvoxel", &QtGLWidget::hsv_invert_slot),
        wire("misc_tab", &QtMiscWidget::i_convert_signal, "glvoxel", &QtGLWidget::i_convert_slot),
        // The volume editor and its panels.
        wire("QtVolumeEditor", &QtVolumeEditorDialogue::reload_signal, "glvoxel", &QtGLWidget::reload_slot),
        wire("QtVolumeEditor", &QtVolumeEditorDialogue::undo_signal, "glvoxel", &QtGLWidget::undo_slot),
        wire("QtVolumeEditor", &QtVolumeEditorDialogue::close_signal, "glvoxel", &QtGLWidget::close_slot),
        wire("isovaluetab", &QtIsoSurfaceWidget::isosurface_signal, "glvoxel", &QtGLWidget::isosurface_slot),
        wire("threshold_tab", &QtThresholdWidget::threshold_signal, "glvoxel", &QtGLWidget::threshold_slot),
        wire("threshold_tab", &QtThresholdWidget::thresholdmin_signal, "glvoxel", &QtGLWidget::thresholdmin_slot),
        wire("threshold_tab", &QtThresholdWidget::thresholdmax_signal, "glvoxel", &QtGLWidget::thresholdmax_slot),
        wire("filter_tab", &QtFilterWidget::gaussian_signal, "glvoxel", &QtGLWidget::gaussian_slot),
        wire("filter_tab", &QtFilterWidget::unsharp_signal, "glvoxel", &QtGLWidget::unsharp_slot),
        wire("filter_tab", &QtFilterWidget::sobel_signal, "glvoxel", &QtGLWidget::sobel_slot),
        wire("bricon_tab", &QtBrightContWidget::auto_levels_signal, "glvoxel", &QtGLWidget::auto_levels_slot),
        wire("bricon_tab", &QtBrightContWidget::auto_cont_signal, "glvoxel", &QtGLWidget::auto_cont_slot),
        wire("bricon_tab", &QtBrightContWidget::brightcontrast_signal, "glvoxel", &QtGLWidget::brightcontrast_slot),
        // The flood-fill panel to the view; its kept preview to the domain list.
        wire("floodfill_tab", &QtFloodFillWidget::channel_choice_signal, "glvoxel", &QtGLWidget::channel_choice_slot),
        wire("floodfill_tab", &QtFloodFillWidget::ffill_seed_signal, "glvoxel", &QtGLWidget::ffill_seed_slot),
        wire("floodfill_tab", &QtFloodFillWidget::ffill_region_signal, "glvoxel", &QtGLWidget::ffill_region_slot),
        wire("floodfill_tab", &QtFloodFillWidget::ffill_labeler_signal, "glvoxel", &QtGLWidget::ffill_labeler_slot),
        wire("floodfill_tab", &QtFloodFillWidget::ffill_depth_signal, "glvoxel", &QtGLWidget::ffill_depth_slot),
        wire("floodfill_tab", &QtFloodFillWidget::ffill_gain_signal, "glvoxel", &QtGLWidget::ffill_gain_slot),
        wire("floodfill_tab", &QtFloodFillWidget::ffill_gainSeeded_signal, "glvoxel", &QtGLWidget::ffill_gainSeeded_slot),
        wire("floodfill_tab", &QtFloodFillWidget::ffill_seed_preview_signal, "glvoxel", &QtGLWidget::ffill_seed_preview_slot),
        wire("floodfill_tab", &QtFloodFillWidget::ffill_region_preview_signal, "glvoxel", &QtGLWidget::ffill_region_preview_slot),
        wire("floodfill_tab", &QtFloodFillWidget::ffill_labeler_preview_signal, "glvoxel", &QtGLWidget::ffill_labeler_preview_slot),
        wire("floodfill_tab", &QtFloodFillWidget::ffill_depth_preview_signal, "glvoxel", &QtGLWidget::ffill_depth_preview_slot),
        wire("floodfill_tab", &QtFloodFillWidget::ffill_gain_preview_signal, "glvoxel", &QtGLWidget::ffill_gain_preview_slot),
        wire("floodfill_tab", &QtFloodFillWidget::ffill_gainSeeded_preview_signal, "glvoxel", &QtGLWidget::ffill_gainSeeded_preview_slot),
        wire("floodfill_tab", &QtFloodFillWidget::add_domain_with_popup_signal, "domaintab", &QtDomainWidget::add_domain_with_popup_slot),
        // The domain editor and the domain list to the view.
        wire("domaintab", &QtDomainWidget::display_domains_signal, "glvoxel", &QtGLWidget::display_domains_slot),
        wire("domaintab", &QtDomainWidget::display_domains_and_tissue_signal, "glvoxel", &QtGLWidget::display_domains_and_tissue_slot),
        wire("QtDomainEditor", &QtDomainEditorDialogue::reset_signal, "glvoxel", &QtGLWidget::domainreset_slot),
        wire("domaintab", &QtDomainWidget::save_domains_signal, "glvoxel", &QtGLWidget::save_domains_slot),
        wire("domaintab", &QtDomainWidget::load_domains_signal, "glvoxel", &QtGLWidget::load_domains_slot),
        wire("domaintab", &QtDomainWidget::add_domains_from_file_signal, "glvoxel", &QtGLWidget::add_domains_from_file_slot),
        // Every load drops a preview that the flood-fill panel still holds.
        wire("window", &QtMainWindow::load_begins_signal, "floodfill_tab", &QtFloodFillWidget::volume_loading_slot),
        // The view back to the panels, the central window and the main window.
        wire("glvoxel", &QtGLWidget::seedpoint_signal, "floodfill_tab", &QtFloodFillWidget::seedpoint_slot),
        wire("glvoxel", &QtGLWidget::linesegment_sendinfo_signal, "measuretab", &QtMeasureWidget::linesegment_sendinfo_slot),
        wire("glvoxel", &QtGLWidget::cancel_linesegment_signal, "measuretab", &QtMeasureWidget::cancel_linesegment_slot),
        wire("glvoxel", &QtGLWidget::start_linesegment_signal, "measuretab", &QtMeasureWidget::start_linesegment_slot),
        wire("glvoxel", &QtGLWidget::end_linesegment_signal, "measuretab", &QtMeasureWidget::end_linesegment_slot),
        wire("glvoxel", &QtGLWidget::linesegment_add_signal, "measuretab", &QtMeasureWidget::linesegment_add_slot),
        wire("glvoxel", &QtGLWidget::ffillinfo_signal, "floodfill_tab", &QtFloodFillWidget::ffillinfo_slot),
        wire("glvoxel", &QtGLWidget::scale_signal, "scaletab", &QtScaleWidget::scale_slot),
        wire("glvoxel", &QtGLWidget::add_domain_signal, "domaintab", &QtDomainWidget::add_domain_slot),
        wire("glvoxel", &QtGLWidget::add_domain_with_popup_signal, "domaintab", &QtDomainWidget::add_domain_with_popup_slot),
        wire("glvoxel", &QtGLWidget::arc_mode_signal, "window", &QtMainWindow::arc_mode_slot),
        wire("glvoxel", &QtGLWidget::preview_domain_done_signal, "floodfill_tab", &QtFloodFillWidget::preview_domain_done_slot),
        wire("glvoxel", &QtGLWidget::frames_redraw_signal, "editor", &QtGLObjectWindow::frames_redraw_slot),
        wire("glvoxel", &QtGLWidget::dragndrop_signal, "window", &QtMainWindow::dragndrop_slot)
    };
}

// The one object of that name in the window, or null.
QObject* find_object(QtMainWindow* window, const char* name)
{
    // The name "window" stands for the window object itself, which findChildren would not return,
    // as it searches only the objects below the window.
    if (std::string(name) == "window")
        return window;
    // findChildren searches recursively through all descendants, so a panel inside a dialog is
    // reached by its name alone.
    const QList<QObject*> found = window->findChildren<QObject*>(name);
    // Zero matches, or two or more, give null, so a name shared by two objects stops the test
    // instead of picking one of them.
    return found.size() == 1 ? found.front() : nullptr;
}

// How many connections leave a signal (QObject::receivers is protected).
struct ReceiverCount : QObject {
    // QObject::receivers is protected, but a class derived from QObject may name it through
    // itself: &ReceiverCount::receivers has type int (QObject::*)(const char*) const, which can
    // then be applied to any QObject, not only a ReceiverCount. The count covers every connection
    // leaving that signal, whatever its receiver.
    static int of(const QObject* sender, const QByteArray& signal)
    {
        // receivers takes the same string a SIGNAL() use would hand it, so the plain signature
        // from methodSignature needs the prefix in front of it.
        const QByteArray code = "2" + signal;   // the form SIGNAL() gives
        return (sender->*(&ReceiverCount::receivers))(code.constData());
    }
};

} // namespace

// Each row is connected once, between those two objects, with that signal
// and that slot, and the signals of the rows reach nothing else.
TEST(MainWindowConnections, EveryRowIsConnectedOnceAndNothingElse)
{
    QtMainWindow* window = nullptr;
    // open_main_window reports through its return whether the window came up; ASSERT_TRUE ends the
    // test there when it did not.
    ASSERT_TRUE(open_main_window(window));

    const std::vector<Wire> wires = main_window_wires();
    // objects[i] holds the sender and receiver found for wires[i], so the second loop reuses these
    // lookups by index.
    std::vector<std::pair<QObject*, QObject*>> objects;
    // Counts rows per sender object and signature; xylb and xzlb share a class and signal but are
    // separate keys because their object pointers differ.
    std::map<std::pair<QObject*, QByteArray>, int> rows_per_signal;
    for (const Wire& w : wires) {
        QObject* sender = find_object(window, w.sender);
        QObject* receiver = find_object(window, w.receiver);
        ASSERT_NE(sender, nullptr) << "no single object " << w.sender;
        ASSERT_NE(receiver, nullptr) << "no single object " << w.receiver;
        objects.emplace_back(sender, receiver);
        // A key seen for the first time starts at zero, so each row adds exactly one.
        ++rows_per_signal[{sender, w.signal}];
    }
    // A count above the rows means a connection the table lacks, or a row connected twice; below
    // it means a row is not connected. Signals named in no row are not checked here.
    for (const auto& [signal, rows] : rows_per_signal)
        EXPECT_EQ(ReceiverCount::of(signal.first, signal.second), rows)
            << signal.first->objectName().toStdString() << " " << signal.second.toStdString();

    // Taking a row's connection away succeeds only when it was there.
    for (size_t i = 0; i < wires.size(); ++i) {
        const Wire& w = wires[i];
        // This runs after the counts because take breaks each connection; in the other order the
        // counts would come out short. The row number in the message is one-based, the row's
        // position in main_window_wires.
        EXPECT_EQ(w.take(objects[i].first, objects[i].second), Found::Connected)
            << "row " << i + 1 << ": " << w.sender << " " << w.signal.toStdString() << " -> " << w.receiver;
    }

    // The window has had its connections taken away, so it is deleted rather than kept for
    // anything else.
    delete window;
}
