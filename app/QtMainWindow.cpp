// Construction, the info dialog, the connections and the editor openers.
#include "QtMainWindow.h"

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QStatusBar>
#include <QVBoxLayout>

#include "ListDomain.h"
#include "QtBrightContWidget.h"
#include "QtFilterWidget.h"
#include "QtGLObjectWindow.h"
#include "QtCLippingWidget.h"
#include "QtDomainEditorDialogue.h"
#include "QtDomainWidget.h"
#include "QtGLWidget.h"
#include "QtHSVRemapWidget.h"
#include "QtFloodFillWidget.h"
#include "QtHistogram.h"
#include "QtIsoSurfaceWidget.h"
#include "QtMeasureEditorDialogue.h"
#include "QtMeasureWidget.h"
#include "QtMiscWidget.h"
#include "QtRGBRemapWidget.h"
#include "QtScaleWidget.h"
#include "QtSliceFrame.h"
#include "QtThresholdWidget.h"
#include "QtTransferFunctionEditorDialogue.h"
#include "QtTransferFunctionWidget.h"
#include "QtTransformEditorDialogue.h"
#include "QtViewEditorDialogue.h"
#include "QtVolumeEditorDialogue.h"

namespace {
// The info box's cursor text before any pick; used at construction and whenever the info labels
// are refreshed.
const char* const kPositionZero = "Position: x=0 y=0 z=0 \t Colour: r=0 g=0 b=0";
}

// The order matters: central must exist before view() works, the transfer editor before
// make_histogram_owner, and every editor and the info dialog before make_connections wires their
// tabs and labels.
QtMainWindow::QtMainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("example application main window");
    setAttribute(Qt::WA_DeleteOnClose);
    // Copying a volume is plain assignment.
    copy_volume = [](Volume& to, const Volume& from) { to = from; };

    central = new QtGLObjectWindow(this, "editor");
    central->setFocus();
    setCentralWidget(central);

    QImage icon;
    // The icon is loaded by relative path; if it cannot be read the window gets an empty icon.
    if (icon.load("icon.png"))
        setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    else
        setWindowIcon(QIcon());

    // The menus are built before any editor dialog exists.
    build_menus();

    // The editor dialogs (transfer function "QtTransferFunction", volume
    // "QtVolumeEditor", clipping "QtTransformEditor", measure
    // "QtMeasureEditor", domain "QtDomainEditor", view "QtViewEditor") are
    // created here, hidden, in that order; the transfer-function editor
    // then becomes the renderer's histogram owner.
    transfer_editor = new QtTransferFunctionEditorDialogue(this, "QtTransferFunction", false);
    volume_editor = new QtVolumeEditorDialogue(this, "QtVolumeEditor", false);
    transform_editor = new QtTransformEditorDialogue(this, "QtTransformEditor", false);
    measure_editor = new QtMeasureEditorDialogue(this, "QtMeasureEditor", false);
    domain_editor = new QtDomainEditorDialogue(this, "QtDomainEditor", false);
    view_editor = new QtViewEditorDialogue(this, "QtViewEditor", false);
    // Needs transfer_editor and the view, so it follows their creation.
    make_histogram_owner();

    build_info_dialog();
    // Connections come last because they reach into every editor's tabs and into the info dialog's
    // labels.
    make_connections();

    status = statusBar();
    status->setObjectName("status");
    // "Ready" stays on the status bar for 2000 ms.
    status->showMessage("Ready", 2000);

    // The window opens at the stored size.
    resize(stored_width, stored_height);
}

QtGLWidget* QtMainWindow::view() const
{
    // Valid only once central has been created in the constructor.
    return central->view;
}

// The renderer counts into the editor's bins for the channel of its
// histogram view, then has the editor redraw its histograms.
void QtMainWindow::make_histogram_owner()
{
    // The lambdas capture the editor pointer and look up the channel at each call, so a channel
    // change in the histogram view applies to the next count.
    QtTransferFunctionEditorDialogue* editor = transfer_editor;
    HistogramOwner& owner = view()->renderer.histogram_owner;
    owner.bins = editor->bins;
    owner.channel = [editor] { return editor->transfertab->histogram->channel; };
    owner.redraw = [editor] { editor->update_histograms(); };
}

void QtMainWindow::build_info_dialog()
{
    // The info dialog is non-modal and parented to the window, so it is shown and hidden, never
    // rebuilt.
    info_dialog = new QDialog(this);
    info_dialog->setObjectName("Info");
    info_dialog->setModal(false);
    auto* layout = new QVBoxLayout(info_dialog);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);
    filename_label = new QLabel("Filename: ", info_dialog);
    datatype_label = new QLabel("Data Type: ", info_dialog);
    resolution_label = new QLabel("Resolution: ", info_dialog);
    auto* gap = new QLabel(info_dialog);
    // A blank label twice its natural height separates the file details from the cursor lines.
    gap->setMinimumHeight(2 * gap->sizeHint().height());
    auto* cursor = new QLabel("Cursor (Texture Space):", info_dialog);
    position_label = new QLabel(kPositionZero, info_dialog);
    // Each label gets the same stretch factor of 1.
    for (QLabel* l : {filename_label, datatype_label, resolution_label, gap, cursor, position_label})
        layout->addWidget(l, 1);
}

void QtMainWindow::make_connections()
{
    QtGLWidget* v = view();
    QtSliceFrame* xy = central->xy_frame;
    QtSliceFrame* xz = central->xz_frame;
    QtSliceFrame* yz = central->yz_frame;

    // Main window to the view and the central window.
    connect(this, &QtMainWindow::redraw_event, v, &QtGLWidget::redraw_event);
    // Redraw requests from the main window refresh both the view and the central window's frames.
    connect(this, &QtMainWindow::frames_redraw_signal, central, &QtGLObjectWindow::frames_redraw_slot);

    // Slice frames. A click must reach the view's pixel slots (seed and 3D
    // cursor) before the main window's, so the info box shows the voxel the
    // view has just picked: delivery follows the order of connection.
    connect(xy, &QtSliceFrame::pixel_signal, v, &QtGLWidget::pixelXY_slot);
    // Each frame has its own view slot, so the view knows which orientation the click came from.
    connect(xz, &QtSliceFrame::pixel_signal, v, &QtGLWidget::pixelXZ_slot);
    connect(yz, &QtSliceFrame::pixel_signal, v, &QtGLWidget::pixelYZ_slot);
    // Connected after the view's slots, so pixel_picked reads the picked_voxel the view has just
    // set.
    connect(xy, &QtSliceFrame::pixel_signal, this, &QtMainWindow::pixelXY_slot);
    connect(xz, &QtSliceFrame::pixel_signal, this, &QtMainWindow::pixelXZ_slot);
    connect(yz, &QtSliceFrame::pixel_signal, this, &QtMainWindow::pixelYZ_slot);
    // Each frame's selection goes to the other two, six connections in all, and never back to
    // itself.
    connect(xy, &QtSliceFrame::selected_signal, xz, &QtSliceFrame::selected_slot);
    connect(xy, &QtSliceFrame::selected_signal, yz, &QtSliceFrame::selected_slot);
    connect(xz, &QtSliceFrame::selected_signal, xy, &QtSliceFrame::selected_slot);
    connect(xz, &QtSliceFrame::selected_signal, yz, &QtSliceFrame::selected_slot);
    connect(yz, &QtSliceFrame::selected_signal, xz, &QtSliceFrame::selected_slot);
    connect(yz, &QtSliceFrame::selected_signal, xy, &QtSliceFrame::selected_slot);
    // A line can be ended from any of the three frames.
    connect(xz, &QtSliceFrame::end_linesegment_signal, v, &QtGLWidget::end_linesegment_slot);
    connect(xy, &QtSliceFrame::end_linesegment_signal, v, &QtGLWidget::end_linesegment_slot);
    connect(yz, &QtSliceFrame::end_linesegment_signal, v, &QtGLWidget::end_linesegment_slot);

    // The editor dialogs and their panels to the view, and the view's
    // answers to them: the clipping, measure and transfer-function editors
    // come before the volume editor, the flood-fill panel and the domain
    // editor after it. Each editor's reload, undo and close go to the view.
    const auto connect_edits = [v](EditTabDialog* d) {
        // Used for the clipping, transfer-function and volume editors only; the measure and domain
        // editors send no reload, undo or close to the view.
        QObject::connect(d, &EditTabDialog::reload_signal, v, &QtGLWidget::reload_slot);
        QObject::connect(d, &EditTabDialog::undo_signal, v, &QtGLWidget::undo_slot);
        QObject::connect(d, &EditTabDialog::close_signal, v, &QtGLWidget::close_slot);
    };
    // The clipping editor.
    QtTransformEditorDialogue* ce = transform_editor;
    connect_edits(ce);
    // Clip toggles come from the editor itself and plane edits from its clipping tab.
    connect(ce, &QtTransformEditorDialogue::clip_signal, v, &QtGLWidget::clip_slot);
    QtCLippingWidget* clipping = ce->cliptab;
    connect(clipping, &QtCLippingWidget::cutplane_resetall_signal, v, &QtGLWidget::cutplane_resetall_slot);
    connect(clipping, &QtCLippingWidget::cutplane_resetcurrent_signal, v, &QtGLWidget::cutplane_resetcurrent_slot);
    connect(clipping, &QtCLippingWidget::cutplane_select_signal, v, &QtGLWidget::cutplane_select_slot);
    connect(clipping, &QtCLippingWidget::cutplane_invert_signal, v, &QtGLWidget::cutplane_invert_slot);
    connect(clipping, &QtCLippingWidget::cutplane_showall_signal, v, &QtGLWidget::cutplane_showall_slot);
    connect(clipping, &QtCLippingWidget::cutplane_load_signal, v, &QtGLWidget::cutplane_load_slot);
    connect(clipping, &QtCLippingWidget::cutplane_save_signal, v, &QtGLWidget::cutplane_save_slot);

    // The measure editor: the measure and scale panels to the view.
    QtMeasureWidget* lines = measure_editor->measuretab;
    // Each measure-panel request is answered by the view's matching slot, and replies come back
    // through the view-to-panel connections below.
    connect(lines, &QtMeasureWidget::linesegment_signal, v, &QtGLWidget::linesegment_slot);
    connect(lines, &QtMeasureWidget::start_linesegment_signal, v, &QtGLWidget::start_linesegment_slot);
    connect(lines, &QtMeasureWidget::del_line_signal, v, &QtGLWidget::del_line_slot);
    connect(lines, &QtMeasureWidget::linesegment_getinfo_signal, v, &QtGLWidget::linesegment_getinfo_slot);
    connect(lines, &QtMeasureWidget::linesegment_setinfo_signal, v, &QtGLWidget::linesegment_setinfo_slot);
    connect(lines, &QtMeasureWidget::save_linesegments_signal, v, &QtGLWidget::save_linesegments_slot);
    connect(lines, &QtMeasureWidget::load_linesegments_signal, v, &QtGLWidget::load_linesegments_slot);
    // Each scale factor reaches the view separately; the view answers with scale_signal to the
    // scale tab.
    connect(measure_editor->scaletab, &QtScaleWidget::objectives_signal, v, &QtGLWidget::objectives_slot);
    connect(measure_editor->scaletab, &QtScaleWidget::magnifications_signal, v, &QtGLWidget::magnifications_slot);

    // The transfer-function editor and its panels; the RGB remap shares the
    // view's HSV remap slot.
    QtTransferFunctionEditorDialogue* te = transfer_editor;
    connect_edits(te);
    connect(te->transfertab, &QtTransferFunctionWidget::transfer_function_signal, v,
            &QtGLWidget::transfer_function_slot);
    connect(te->transfertab, &QtTransferFunctionWidget::rebuild_histogram_signal, v,
            &QtGLWidget::rebuild_histogram_slot);
    connect(te->hsv_remap_tab, &QtHSVRemapWidget::hsv_remap_signal, v, &QtGLWidget::hsv_remap_slot);
    connect(te->rgb_remap_tab, &QtRGBRemapWidget::rgb_remap_signal, v, &QtGLWidget::hsv_remap_slot);
    connect(te->misc_tab, &QtMiscWidget::rgb_invert_signal, v, &QtGLWidget::rgb_invert_slot);
    connect(te->misc_tab, &QtMiscWidget::hsv_invert_signal, v, &QtGLWidget::hsv_invert_slot);
    connect(te->misc_tab, &QtMiscWidget::i_convert_signal, v, &QtGLWidget::i_convert_slot);

    // The volume editor and its panels.
    QtVolumeEditorDialogue* ve = volume_editor;
    connect_edits(ve);
    // Each volume operation goes straight to the view.
    connect(ve->isovaluetab, &QtIsoSurfaceWidget::isosurface_signal, v, &QtGLWidget::isosurface_slot);
    connect(ve->threshold_tab, &QtThresholdWidget::threshold_signal, v, &QtGLWidget::threshold_slot);
    connect(ve->threshold_tab, &QtThresholdWidget::thresholdmin_signal, v, &QtGLWidget::thresholdmin_slot);
    connect(ve->threshold_tab, &QtThresholdWidget::thresholdmax_signal, v, &QtGLWidget::thresholdmax_slot);
    connect(ve->filter_tab, &QtFilterWidget::gaussian_signal, v, &QtGLWidget::gaussian_slot);
    connect(ve->filter_tab, &QtFilterWidget::unsharp_signal, v, &QtGLWidget::unsharp_slot);
    connect(ve->filter_tab, &QtFilterWidget::sobel_signal, v, &QtGLWidget::sobel_slot);
    connect(ve->bricon_tab, &QtBrightContWidget::auto_levels_signal, v, &QtGLWidget::auto_levels_slot);
    connect(ve->bricon_tab, &QtBrightContWidget::auto_cont_signal, v, &QtGLWidget::auto_cont_slot);
    connect(ve->bricon_tab, &QtBrightContWidget::brightcontrast_signal, v, &QtGLWidget::brightcontrast_slot);

    // The flood-fill panel: fills and previews to the view; a kept preview
    // to the domain list.
    QtFloodFillWidget* ff = domain_editor->floodfill_tab;
    QtDomainWidget* dl = domain_editor->domaintab;
    // The channel choice goes to the view ahead of the fills that use it.
    connect(ff, &QtFloodFillWidget::channel_choice_signal, v, &QtGLWidget::channel_choice_slot);
    connect(ff, &QtFloodFillWidget::ffill_seed_signal, v, &QtGLWidget::ffill_seed_slot);
    connect(ff, &QtFloodFillWidget::ffill_region_signal, v, &QtGLWidget::ffill_region_slot);
    connect(ff, &QtFloodFillWidget::ffill_labeler_signal, v, &QtGLWidget::ffill_labeler_slot);
    connect(ff, &QtFloodFillWidget::ffill_depth_signal, v, &QtGLWidget::ffill_depth_slot);
    connect(ff, &QtFloodFillWidget::ffill_gain_signal, v, &QtGLWidget::ffill_gain_slot);
    connect(ff, &QtFloodFillWidget::ffill_gainSeeded_signal, v, &QtGLWidget::ffill_gainSeeded_slot);
    connect(ff, &QtFloodFillWidget::ffill_seed_preview_signal, v, &QtGLWidget::ffill_seed_preview_slot);
    connect(ff, &QtFloodFillWidget::ffill_region_preview_signal, v, &QtGLWidget::ffill_region_preview_slot);
    connect(ff, &QtFloodFillWidget::ffill_labeler_preview_signal, v, &QtGLWidget::ffill_labeler_preview_slot);
    connect(ff, &QtFloodFillWidget::ffill_depth_preview_signal, v, &QtGLWidget::ffill_depth_preview_slot);
    connect(ff, &QtFloodFillWidget::ffill_gain_preview_signal, v, &QtGLWidget::ffill_gain_preview_slot);
    connect(ff, &QtFloodFillWidget::ffill_gainSeeded_preview_signal, v, &QtGLWidget::ffill_gainSeeded_preview_slot);
    // The flood-fill panel forwards a kept preview to the domain list.
    connect(ff, &QtFloodFillWidget::add_domain_with_popup_signal, dl, &QtDomainWidget::add_domain_with_popup_slot);

    // The domain editor and the domain list to the view.
    connect(dl, &QtDomainWidget::display_domains_signal, v, &QtGLWidget::display_domains_slot);
    connect(dl, &QtDomainWidget::display_domains_and_tissue_signal, v, &QtGLWidget::display_domains_and_tissue_slot);
    // The domain editor's reset goes to the view.
    connect(domain_editor, &QtDomainEditorDialogue::reset_signal, v, &QtGLWidget::domainreset_slot);
    connect(dl, &QtDomainWidget::save_domains_signal, v, &QtGLWidget::save_domains_slot);
    connect(dl, &QtDomainWidget::load_domains_signal, v, &QtGLWidget::load_domains_slot);
    connect(dl, &QtDomainWidget::add_domains_from_file_signal, v, &QtGLWidget::add_domains_from_file_slot);

    // A preview made on the volume being replaced is never handed over.
    connect(this, &QtMainWindow::load_begins_signal, ff, &QtFloodFillWidget::volume_loading_slot);

    // The view back to the panels, the central window and the main window.
    // What the view sends is connected after everything sent to it.
    connect(v, &QtGLWidget::seedpoint_signal, ff, &QtFloodFillWidget::seedpoint_slot);
    // The view's replies go to the panels that asked, together with its updates to the main
    // window.
    connect(v, &QtGLWidget::linesegment_sendinfo_signal, lines, &QtMeasureWidget::linesegment_sendinfo_slot);
    connect(v, &QtGLWidget::cancel_linesegment_signal, lines, &QtMeasureWidget::cancel_linesegment_slot);
    connect(v, &QtGLWidget::start_linesegment_signal, lines, &QtMeasureWidget::start_linesegment_slot);
    connect(v, &QtGLWidget::end_linesegment_signal, lines, &QtMeasureWidget::end_linesegment_slot);
    connect(v, &QtGLWidget::linesegment_add_signal, lines, &QtMeasureWidget::linesegment_add_slot);
    connect(v, &QtGLWidget::ffillinfo_signal, ff, &QtFloodFillWidget::ffillinfo_slot);
    connect(v, &QtGLWidget::scale_signal, measure_editor->scaletab, &QtScaleWidget::scale_slot);
    // Because hand_over emits only to connected receivers, these two connections decide whether
    // new domains reach the list or are freed.
    connect(v, &QtGLWidget::add_domain_signal, dl, &QtDomainWidget::add_domain_slot);
    connect(v, &QtGLWidget::add_domain_with_popup_signal, dl, &QtDomainWidget::add_domain_with_popup_slot);
    connect(v, &QtGLWidget::arc_mode_signal, this, &QtMainWindow::arc_mode_slot);
    // Finished previews return to the flood-fill panel.
    connect(v, &QtGLWidget::preview_domain_done_signal, ff, &QtFloodFillWidget::preview_domain_done_slot);
    connect(v, &QtGLWidget::frames_redraw_signal, central, &QtGLObjectWindow::frames_redraw_slot);
    // Drag-and-drop on the view is handled by the main window.
    connect(v, &QtGLWidget::dragndrop_signal, this, &QtMainWindow::dragndrop_slot);
}

void QtMainWindow::about()
{
    // After the modal box closes, both the view and the window are repainted.
    QMessageBox::about(this, "Lumigrain v1.72",
                       "A PC-based volume rendering application.\n"
                       "Developed for Optical Projection Tomography data.\n\n"
                       "Made by the Lumigrain developers.\n"
                       "Authors: the Lumigrain team.");
    view()->update();
    update();
}

void QtMainWindow::update_info_labels()
{
    const Volume& w = view()->working;
    filename_label->setText("Filename: " + w.file_name);
    // For a 256×256×100 volume this reads "Resolution: 256x256x100"; the data type is always shown
    // as UCHAR and the cursor line goes back to zero.
    resolution_label->setText(QString("Resolution: %1x%2x%3").arg(w.texwidth).arg(w.texheight).arg(w.texdepth));
    datatype_label->setText("Data Type: UCHAR");
    position_label->setText(kPositionZero);
}

void QtMainWindow::pixel_picked(int r, int g, int b)
{
    // The coordinates come from the voxel the view picked for this same click.
    const Vector& p = view()->renderer.picked_voxel;
    // The first arg() fills %1–%3 with the coordinates to six significant digits, and the next
    // three fill %4–%6 with the colour.
    position_label->setText(QString("Position: x=%1 y=%2 z=%3\t Colour: r=%4 g=%5 b=%6")
                                .arg(QString::number(p.x, 'g', 6), QString::number(p.y, 'g', 6),
                                     QString::number(p.z, 'g', 6))
                                .arg(r)
                                .arg(g)
                                .arg(b));
}

void QtMainWindow::pixelXY_slot(int, int, int, int r, int g, int b, int, int, int, int)
{
    // Only the colour is used; the position comes from the view's picked voxel.
    pixel_picked(r, g, b);
}

void QtMainWindow::pixelXZ_slot(int, int, int, int r, int g, int b, int, int, int, int)
{
    pixel_picked(r, g, b);
}

void QtMainWindow::pixelYZ_slot(int, int, int, int r, int g, int b, int, int, int, int)
{
    pixel_picked(r, g, b);
}

void QtMainWindow::info_event()
{
    // The dialog is non-modal, so it stays open beside the window.
    info_dialog->show();
}

// The editor openers show their dialog once it exists.
void QtMainWindow::transfer_editor_event()
{
    // Each opener also repaints the view and the window.
    transfer_editor->show();
    view()->update();
    update();
}

void QtMainWindow::volume_editor_event()
{
    volume_editor->show();
    view()->update();
    update();
}

void QtMainWindow::transform_editor_event()
{
    transform_editor->show();
    view()->update();
    update();
}

void QtMainWindow::measure_editor_event()
{
    measure_editor->show();
    view()->update();
    update();
}

void QtMainWindow::domain_editor_event()
{
    domain_editor->show();
    view()->update();
    update();
}
