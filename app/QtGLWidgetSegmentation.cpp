// Flood fills and their previews, the display of domains, domain-list
// files and the iso-surface.
#include <climits>
#include <cstdio>
#include <string>
#include <utility>

#include <QMetaMethod>

#include "DomainFile.h"
#include "ListDomain.h"
#include "Platform.h"
#include "QtDomainWidget.h"
#include "QtGLWidget.h"

// Emits only when something listens, passing the raw pointer and its ownership to the receiver;
// with no listener the unique_ptr frees the domain when this call returns.
void QtGLWidget::hand_over(void (QtGLWidget::*signal)(VolDomain*), std::unique_ptr<VolDomain> domain)
{
    // The receiver owns what it is sent; unheard, the domain is freed here.
    if (isSignalConnected(QMetaMethod::fromSignal(signal)))
        (this->*signal)(domain.release());
}

// ---- Flood fills ----

void QtGLWidget::run_fill(const char* start_message, bool report_size, FillSignal signal, const char* name,
                          Vector* colour, const std::function<VolDomain*(Floodfill&, const char*, Vector*)>& run)
{
    // The colour is ours from here on and the name is copied at once, on
    // every path.
    const std::unique_ptr<Vector> owned_colour(colour);
    // A null name becomes an empty string, so the fill always gets a valid C string.
    const std::string owned_name = name ? name : "";
    // All three volumes must hold voxels; returning here still frees the colour through
    // owned_colour.
    if (!working.has_voxels() || !loaded.has_voxels() || !backup.has_voxels())
        return;

    std::printf("%s", start_message);
    // The fill reads the backup copy and writes into the working volume; both pointers are cleared
    // once it ends, so floodfill holds neither between calls.
    floodfill.source = &backup;
    floodfill.output = &working;
    floodfill.reset();
    std::printf("Applying 3D FloodFill\n");
    // The lambda sets the fill's mode and parameters and returns a new domain, which this function
    // owns until hand_over.
    std::unique_ptr<VolDomain> domain(run(floodfill, owned_name.c_str(), owned_colour.get()));
    std::printf("Applying 3D FloodFill Results\n");
    floodfill.apply_preview(domain.get());
    floodfill.source = nullptr;
    floodfill.output = nullptr;

    rebuild_textures();
    emit frames_redraw_signal();
    if (report_size) {
        // The fill's voxel count is scaled to microns and held within int range: a count of 3e9 at
        // 1 micron per voxel is sent as INT_MAX, and with no scale set the size is 0.
        const double size = double(floodfill.count) * microns_per_voxel();
        emit ffillinfo_signal(size < INT_MAX ? int(size) : INT_MAX);
    }
    // Popup results go to the domain list with a popup; both preview kinds go back to the
    // flood-fill panel, one of them printing a line first.
    switch (signal) {
    case FillSignal::Popup: hand_over(&QtGLWidget::add_domain_with_popup_signal, std::move(domain)); break;
    case FillSignal::PreviewWithMessage:
        std::printf("sending preview done signal\n");
        hand_over(&QtGLWidget::preview_domain_done_signal, std::move(domain));
        break;
    case FillSignal::Preview: hand_over(&QtGLWidget::preview_domain_done_signal, std::move(domain)); break;
    }
    redraw_event();
}

namespace {

const char* const kFillMessage = "Initialising 3D FloodFill\n";
const char* const kGainMessage = "Initialising 3D GAIN (non seeded) FloodFill\n";
const char* const kGainSeededMessage = "Initialising 3D GAIN Seeded FloodFill\n";

using FillRun = std::function<VolDomain*(Floodfill&, const char*, Vector*)>;

// The seed is captured by value, so the fill uses the voxel picked when the slot ran.
FillRun seed_band_fill(Vector seed, int band)
{
    return [=](Floodfill& f, const char* n, Vector* c) {
        f.mode = FILL_SEED_BAND;
        return f.fill_seeded(seed, band, n, c);
    };
}

FillRun region_fill(Vector seed, int history_size, float tolerance)
{
    return [=](Floodfill& f, const char* n, Vector* c) {
        f.k = tolerance;
        f.mode = FILL_REGION;
        // A negative history size gives a capacity of 0, while fill_seeded still receives the
        // value unchanged.
        f.capacity = std::uint32_t(history_size < 0 ? 0 : history_size);
        return f.fill_seeded(seed, history_size, n, c);
    };
}

FillRun depth_fill(Vector seed, int depth)
{
    return [=](Floodfill& f, const char* n, Vector* c) {
        f.mode = FILL_NONZERO;
        return f.fill_depth(seed, depth, n, c);
    };
}

// Needs no seed: the gain fill takes only the two bounds and the threshold.
FillRun gain_fill(int upper, int lower, double threshold)
{
    return [=](Floodfill& f, const char* n, Vector* c) { return f.fill_gain(upper, lower, threshold, n, c); };
}

FillRun gain_seeded_fill(Vector seed, int upper, int lower, double threshold)
{
    return [=](Floodfill& f, const char* n, Vector* c) {
        f.mode = FILL_GAIN;
        return f.fill_gain_seeded(seed, upper, lower, threshold, n, c);
    };
}

} // namespace

void QtGLWidget::ffill_seed_slot(int band, const char* name, Vector* colour)
{
    run_fill(kFillMessage, true, FillSignal::Popup, name, colour, seed_band_fill(renderer.picked_voxel, band));
}

void QtGLWidget::ffill_seed_preview_slot(int band, const char* name, Vector* colour)
{
    run_fill(kFillMessage, true, FillSignal::Preview, name, colour, seed_band_fill(renderer.picked_voxel, band));
}

void QtGLWidget::ffill_region_slot(int history_size, float tolerance, const char* name, Vector* colour)
{
    run_fill(kFillMessage, true, FillSignal::Popup, name, colour,
             region_fill(renderer.picked_voxel, history_size, tolerance));
}

void QtGLWidget::ffill_region_preview_slot(int history_size, float tolerance, const char* name, Vector* colour)
{
    run_fill(kFillMessage, true, FillSignal::Preview, name, colour,
             region_fill(renderer.picked_voxel, history_size, tolerance));
}

void QtGLWidget::ffill_depth_slot(int depth, const char* name, Vector* colour)
{
    run_fill(kFillMessage, true, FillSignal::Popup, name, colour, depth_fill(renderer.picked_voxel, depth));
}

void QtGLWidget::ffill_depth_preview_slot(int depth, const char* name, Vector* colour)
{
    run_fill(kFillMessage, true, FillSignal::Preview, name, colour, depth_fill(renderer.picked_voxel, depth));
}

void QtGLWidget::ffill_gain_slot(int upper, int lower, double threshold, const char* name, Vector* colour)
{
    run_fill(kGainMessage, false, FillSignal::Popup, name, colour, gain_fill(upper, lower, threshold));
}

void QtGLWidget::ffill_gain_preview_slot(int upper, int lower, double threshold, const char* name, Vector* colour)
{
    run_fill(kGainMessage, false, FillSignal::Preview, name, colour, gain_fill(upper, lower, threshold));
}

void QtGLWidget::ffill_gainSeeded_slot(int upper, int lower, double threshold, const char* name, Vector* colour)
{
    run_fill(kGainSeededMessage, false, FillSignal::Popup, name, colour,
             gain_seeded_fill(renderer.picked_voxel, upper, lower, threshold));
}

void QtGLWidget::ffill_gainSeeded_preview_slot(int upper, int lower, double threshold, const char* name,
                                               Vector* colour)
{
    run_fill(kGainSeededMessage, false, FillSignal::PreviewWithMessage, name, colour,
             gain_seeded_fill(renderer.picked_voxel, upper, lower, threshold));
}

// Only checks the volumes, prints the start message and redraws; no fill is run and no domain is
// made.
void QtGLWidget::ffill_labeler_slot()
{
    if (!working.has_voxels() || !loaded.has_voxels())
        return;
    std::printf("Initialising 3D FloodFill\n");
    redraw_event();
}

void QtGLWidget::ffill_labeler_preview_slot()
{
    ffill_labeler_slot();
}

void QtGLWidget::channel_choice_slot(int channel)
{
    // Sets the channel mode that the next fill will use.
    floodfill.set_channel_mode(channel);
}

// ---- Domains ----

void QtGLWidget::display_domains_and_tissue_slot(ListDomain* list, int opacity)
{
    if (!working.has_voxels() || !list)
        return;
    // The tissue is the loaded volume; it must cover the same grid.
    if (!loaded.has_voxels() || loaded.byte_count() != working.byte_count())
        return;
    // Writes the domains, blended at the given opacity over the loaded tissue, into the working
    // voxels that are then re-uploaded as textures.
    list->render_with_tissue(working.voxels, loaded.voxels, opacity, working.texwidth, working.texheight,
                             working.texdepth, 4, 4);
    rebuild_textures();
    emit frames_redraw_signal();
    redraw_event();
}

void QtGLWidget::display_domains_slot(ListDomain* list)
{
    if (!working.has_voxels() || !list)
        return;
    // Writes only the domains into the working voxels, with no tissue underneath.
    list->render_volume(working.voxels, working.texwidth, working.texheight, working.texdepth, 4, 4);
    rebuild_textures();
    emit frames_redraw_signal();
    redraw_event();
}

void QtGLWidget::read_domains(const QString& file, QtDomainWidget* replace)
{
    ListDomain list;
    QString reason;
    // With no volume the file's own grid is the limit.
    const bool volume = working.has_voxels();
    // The system's physical memory size is also passed to the reader.
    const bool ok = read_domain_file(file, &list, volume ? working.texwidth : 0, volume ? working.texheight : 0,
                                     volume ? working.texdepth : 0, &reason, physical_memory());
    if (!ok) {
        show_warning_box("Loading Domains", file + "\nThe domains could not be read: " + reason
                                                + "\nNo domains have been loaded!");
        return;
    }
    // The panel is cleared only after a successful read, so a file that fails leaves the existing
    // domains in place.
    if (replace)
        replace->clear_domains();
    // The domains leave the temporary list before it goes, one owner each.
    std::vector<VolDomain*> read = list.domains;
    // After detaching, the list's destruction cannot free the domains; each pointer is then owned
    // by exactly one unique_ptr and either reaches a receiver or is freed.
    list.detach_all();
    for (VolDomain* d : read)
        hand_over(&QtGLWidget::add_domain_signal, std::unique_ptr<VolDomain>(d));
    // A file that ended early gave the domains before the fault.
    if (!reason.isEmpty()) {
        // For example 3 domains give "3 domains were read", and a single domain gives the singular
        // form.
        const QString count = read.size() == 1 ? QString("1 domain was read")
                                                : QString("%1 domains were read").arg(read.size());
        show_warning_box("Loading Domains", file + "\n" + count + "; the rest could not be: " + reason);
    }
}

void QtGLWidget::add_domains_from_file_slot(QString file, QtDomainWidget*)
{
    read_domains(file, nullptr);
}

void QtGLWidget::load_domains_slot(QString file, QtDomainWidget* panel)
{
    read_domains(file, panel);
}

void QtGLWidget::save_domains_slot(QString file, ListDomain* list)
{
    // A null list is reported the same way as a failed write.
    if (!list || !write_domain_file(file, list, working.texwidth, working.texheight, working.texdepth))
        report_save_error();
}

// ---- Iso-surface ----

void QtGLWidget::extract_isosurface(int quality, int iso)
{
    if (any_side_one())
        return;
    std::printf("Extracting ISOSURFACE from volume... \n");
    isosurface.volume = &working;
    // The cell count is quality percent of the width: quality 50 on width 256 gives 128 cells of
    // size 1/128; quality 0 gives 0 cells, and cell_size is set to 0 instead of dividing by zero.
    const int cells = int(quality * 0.01 * working.texwidth);
    isosurface.cells = cells;
    isosurface.cell_size = cells > 0 ? 1.0f / cells : 0.0f;
    isosurface.iso = float(iso);
    std::vector<int> crossed;
    isosurface.extract(&crossed);
    // The extractor holds no volume pointer between calls.
    isosurface.volume = nullptr;

    // Handed over whole: its faces already point at its vertices.
    renderer.meshes.clear();
    // Any earlier mesh is dropped, so the view always shows one iso-surface; clear() then resets
    // the extractor after its mesh has been moved out.
    renderer.meshes.push_back(std::move(isosurface.mesh));
    isosurface.clear();

    // The crossed voxel indices become an int32 domain named "isosurface" in white, freed here if
    // nothing is connected.
    hand_over(&QtGLWidget::add_domain_signal,
              std::make_unique<VolDomain>(std::vector<int32_t>(crossed.begin(), crossed.end()), "isosurface",
                                          Vector(255, 255, 255, 255)));
    rebuild_textures();
    redraw_event();
}

void QtGLWidget::isosurface_slot(int quality, int iso)
{
    if (!working.has_voxels())
        return;
    // The working volume is copied to backup before extraction, and flood fills read from backup.
    backup = working;
    extract_isosurface(quality, iso);
    emit frames_redraw_signal();
    redraw_event();
}
