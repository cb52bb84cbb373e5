// The three open commands, the channel chooser, the command-line load and drops.
#include "QtMainWindow.h"

#include <cstdio>

#include <QFile>
#include <QTimer>
#include <QFileDialog>
#include <QStatusBar>
#include <QStringList>

#include "Chooser.h"
#include "CoreHooks.h"
#include "DropClassifier.h"
#include "WorkProgress.h"
#include "QtGLObjectWindow.h"
#include "QtGLWidget.h"
#include "QtVolumeEditorDialogue.h"

namespace {

const char* const kErrorWithData = "Error Loading, Error with Data!";
// The load's stages after the file is read, as its progress dialog names them.
const char* const kPreparingViews = "Preparing the views...";
const char* const kKeepingCopies = "Keeping copies for Undo and Reload...";

// How long a status message that adds `added` to a text of its own stays:
// the 4 s the short text alone has, in which the eye finds the status bar,
// and 80 ms a character of what was added (12.5 characters a second, a slow
// reading pace: the reasons are file names and numbers, read with care). A
// reason of 60 characters stays 8.8 s.
int reading_time_ms(const QString& added)
{
    return 4000 + 80 * int(added.size());
}

// A failed load keeps the working volume's name and type as they were.
struct RecordedName {
    QString name;
    int type;
    explicit RecordedName(const Volume& v) : name(v.file_name), type(v.file_type) {}
    void restore(Volume& v) const
    {
        v.file_name = name;
        v.file_type = type;
    }
};

// The new volume becomes the loaded one (for Reload) and the backup (for
// Undo): two whole copies, started on a thread of their own as soon as the
// file is read, while the views are prepared and the textures built (which
// only read the working volume). Nothing else touches the three volumes
// meanwhile: no input gets into the load, and the pictures are held.
void start_copies(QtGLWidget* v, const std::function<void(Volume&, const Volume&)>& copy, WorkProgress& progress)
{
    progress.start_background([v, copy] {
        copy(v->loaded, v->working);
        copy(v->backup, v->loaded);
    });
}

// Waits for the copies; then the load's work is over and its dialog goes.
// What the loader could not read (a slice left empty) and a copy that
// memory did not allow (that command has nothing to do) are said in the
// status bar and in one box once the load is over.
void finish_copies(QtGLWidget* v, QStatusBar* status, WorkProgress& progress)
{
    progress.finish_background(kKeepingCopies);
    progress.end();
    QStringList said;
    if (!v->volio.last_warning.isEmpty())
        said << v->volio.last_warning;
    const bool reload = v->loaded.has_voxels(), undo = v->backup.has_voxels();
    if (!reload || !undo)
        said << QString(reload ? "Undo is" : undo ? "Reload is" : "Undo and Reload are")
                    + " not available for this volume: there is not enough memory for "
                    + (reload || undo ? "its copy." : "their copies.");
    if (said.isEmpty())
        return;
    const QString line = said.join(' ');
    status->showMessage(line, reading_time_ms(line));
    for (const QString& what : said)
        progress.warn_at_end("WARNING", what);
}
} // namespace

void QtMainWindow::openraw_event() { open_volume(OpenKind::Raw); }
void QtMainWindow::openImage_event() { open_volume(OpenKind::Slices); }
void QtMainWindow::openwlz_event() { open_volume(OpenKind::Woolz); }

// The reason, when the loader gave one, follows the fixed text.
void QtMainWindow::load_failed(const QString& reason)
{
    channel_choice = 0;
    if (reason.isEmpty())
        status->showMessage(kErrorWithData, 4000);
    else
        status->showMessage(QString(kErrorWithData) + " " + reason, reading_time_ms(reason));
}

void QtMainWindow::open_volume(OpenKind kind)
{
    QtGLWidget* v = view();
    QString name;
    switch (kind) {
    case OpenKind::Raw:
        status->showMessage("Loading RAW Volume...");
        name = QFileDialog::getOpenFileName(this, QString(), "data", "*.dat");
        break;
    case OpenKind::Woolz:
        status->showMessage("Loading WLZ Volume...");
        name = QFileDialog::getOpenFileName(this, QString(), "data", "*.wlz");
        break;
    case OpenKind::Slices:
        name = QFileDialog::getExistingDirectory(this);
        status->showMessage("Loading PNG Frames...");
        break;
    }
    if (name.isEmpty()) {
        v->working.file_name = QString();
        v->working.file_type = VOLUME_NONE;
        status->showMessage("Error Loading, No Filename!", kind == OpenKind::Slices ? 4000 : 2000);
        return;
    }

    const RecordedName before(v->working);
    // The slice loader appends file names to the directory as it is.
    if (kind == OpenKind::Slices && !name.endsWith('/'))
        name += '/';
    v->working.file_name = name;
    v->working.file_type = kind == OpenKind::Raw ? VOLUME_RAW : kind == OpenKind::Slices ? VOLUME_SLICES : VOLUME_WOOLZ;

    openImagechannelmsgbox_event();
    if (channel_choice == 0) {
        status->showMessage(kErrorWithData, 4000);
        return;
    }
    // The chooser leaves the screen before the load holds the program.
    repaint();
    emit load_begins_signal();

    WorkProgress progress(this);
    bool ok = false;
    switch (kind) {
    case OpenKind::Raw: ok = v->volio.load_RAW(name, channel_choice); break;
    case OpenKind::Slices: ok = v->volio.load_image_stack(name, channel_choice); break;
    case OpenKind::Woolz: ok = v->volio.load_WLZ(name, channel_choice); break;
    }
    if (!ok) {
        progress.end();
        before.restore(v->working);
        load_failed(v->volio.last_error);
        return;
    }
    // The loaders record their own name; the menu's name and type stand.
    v->working.file_name = name;
    v->working.file_type = kind == OpenKind::Raw ? VOLUME_RAW : kind == OpenKind::Slices ? VOLUME_SLICES : VOLUME_WOOLZ;
    start_copies(v, copy_volume, progress);
    refresh_after_menu_load(progress);
}

void QtMainWindow::refresh_after_menu_load(WorkProgress& progress)
{
    QtGLWidget* v = view();
    progress.begin_stage(kPreparingViews, 0, false);
    central->init_slices();
    status->showMessage("Done", 1000);
    status->showMessage("Ready", 2000);
    update_info_labels();
    channel_choice = 0;
    volume_editor->reset_tabs();
    v->isosurface.clear();
    v->renderer.slice_count = v->working.texwidth;
    volume_editor->volume_loaded();
    v->renderer.nominal_slice_count = v->working.texwidth;   // what the end of a reduced-detail drag restores
    v->rebuild_textures();
    finish_copies(v, status, progress);
    emit frames_redraw_signal();
    emit redraw_event();
    v->update();
    update();
}

void QtMainWindow::openImagechannelmsgbox_event()
{
    run_chooser(this, "Load Channels", "channel_layout", QBoxLayout::LeftToRight,
                {{"RGBA", [this] { openImageRGBA_event(); }},
                 {"R", [this] { openImageR_event(); }},
                 {"G", [this] { openImageG_event(); }},
                 {"B", [this] { openImageB_event(); }}},
                [this](QDialog* d) { channel_chooser = d; });
    channel_chooser = nullptr;
    view()->update();
    update();
}

void QtMainWindow::openImageR_event() { channel_choice = CHANNEL_RED; }
void QtMainWindow::openImageG_event() { channel_choice = CHANNEL_GREEN; }
void QtMainWindow::openImageB_event() { channel_choice = CHANNEL_BLUE; }
void QtMainWindow::openImageRGBA_event() { channel_choice = CHANNEL_RGBA; }
void QtMainWindow::openImageI_event() { channel_choice = CHANNEL_GREY; }

void QtMainWindow::arc_mode_slot()
{
    QtGLWidget* v = view();
    emit load_begins_signal();
    {
        // The loader shows a box for some failures only: the one below
        // stands for all of them, once.
        WorkProgress progress(this, WorkProgress::Warnings::Withheld);
        if (v->volio.load_RAW(v->working.file_name, CHANNEL_RGBA)) {
            start_copies(v, copy_volume, progress);
            refresh_after_command_line_load(progress);
            return;
        }
    }
    // Named on the command line, the volume has no dialog to fail in: the
    // window says that it was not loaded, and why.
    const QString reason = v->volio.last_error;
    show_warning_box("WARNING", "No volume loaded. \n" + reason);
    load_failed(reason);
}

void QtMainWindow::refresh_after_command_line_load(WorkProgress& progress)
{
    QtGLWidget* v = view();
    progress.begin_stage(kPreparingViews, 0, false);
    volume_editor->reset_tabs();
    v->isosurface.clear();
    v->renderer.slice_count = v->working.texwidth;
    volume_editor->volume_loaded();
    v->renderer.nominal_slice_count = v->working.texwidth;   // what the end of a reduced-detail drag restores
    central->init_slices();
    v->rebuild_textures();
    finish_copies(v, status, progress);
    emit redraw_event();
    // This load runs while the window's first exposure is being finished;
    // under X11 the update asked for above was then not painted until
    // something else repainted the window (the status bar, ~2 s later).
    // Asked again from the event loop, the picture follows at once.
    QTimer::singleShot(0, v, [v] { v->update(); });
}

void QtMainWindow::dragndrop_slot(QString name)
{
    if (name.isEmpty())
        return;
    const DropTarget target = classify_drop(name);
    const QByteArray local = QFile::encodeName(name);
    const QString refusal = drop_refusal(name, target);
    if (!refusal.isEmpty()) {
        if (target.kind == DropKind::None)
            std::printf("Dropped file %s is not a RAW or Woolz volume: ignored\n", local.constData());
        else
            std::printf("Dropped file %s: the volume's files are missing: ignored\n", local.constData());
        std::fflush(stdout);
        status->showMessage("Dropped file ignored: " + refusal, reading_time_ms(refusal));
        return;
    }

    QtGLWidget* v = view();
    const RecordedName before(v->working);
    emit load_begins_signal();
    WorkProgress progress(this);
    bool ok;
    if (target.kind == DropKind::Raw) {
        v->working.file_name = target.path;
        v->working.file_type = VOLUME_RAW;
        ok = v->volio.load_RAW(target.path, CHANNEL_RGBA);
    } else {
        ok = v->volio.load_WLZ(target.path, CHANNEL_RGBA);
        if (ok) {
            v->working.file_name = target.path;
            v->working.file_type = VOLUME_WOOLZ;
        }
    }
    if (!ok) {
        progress.end();
        before.restore(v->working);
        load_failed(v->volio.last_error);
        return;
    }

    start_copies(v, copy_volume, progress);
    progress.begin_stage(kPreparingViews, 0, false);
    v->renderer.slice_count = v->working.texwidth;
    v->renderer.nominal_slice_count = v->working.texwidth;   // what the end of a reduced-detail drag restores
    v->rebuild_textures();
    finish_copies(v, status, progress);
    central->init_slices();
    volume_editor->reset_tabs();
    v->isosurface.clear();
    volume_editor->volume_loaded();
    update_info_labels();
    central->frames_redraw_slot();
    v->redraw_event();
}
