// The commands that write files: the RAW volume, the OBJ surface, PNG
// snapshots and the movie chooser.
#include "QtMainWindow.h"

#include <QFileDialog>
#include <QStatusBar>

#include "Chooser.h"
#include "QtDomainEditorDialogue.h"
#include "QtDomainWidget.h"
#include "QtGLObjectWindow.h"
#include "QtGLWidget.h"

void QtMainWindow::report_save(bool written)
{
    // "Done" only for something written; a failed write leaves the program
    // and the volume on screen as they were.
    if (written) {
        status->showMessage("Done", 1000);
        status->showMessage("Ready", 2000);
    } else {
        status->showMessage("Error Saving", 2000);
    }
}

void QtMainWindow::saveraw_event()
{
    QtGLWidget* v = view();
    const QString name = QFileDialog::getSaveFileName(this, QString(), "data", "*.dat");
    status->showMessage("Saving RAW Volume...", 1000);
    const bool written = !name.isEmpty() && v->volio.save_RAW(name);
    report_save(written);
    // A later reload returns to the volume last written; a cancelled or
    // failed save keeps the reload point where it was.
    if (written && v->working.has_voxels())
        v->loaded = v->working;
    v->update();
    update();
}

void QtMainWindow::saveobj_event()
{
    QtGLWidget* v = view();
    const QString name = QFileDialog::getSaveFileName(this, QString(), "data", "*.obj");
    status->showMessage("Saving OBJ Surface...", 1000);
    report_save(!name.isEmpty() && v->volio.save_OBJ(name));
    v->update();
    update();
}

void QtMainWindow::saveImage_event()
{
    const QString name = QFileDialog::getSaveFileName(this, QString(), "data", "*.png");
    status->showMessage("Saving PNG image...", 1000);
    if (name.isEmpty()) {
        report_save(false);
        return;
    }
    saveImagemsgbox_event();
    // A chooser closed without a button keeps the previous choice.
    if (image_source == 0) {
        report_save(false);
        return;
    }
    report_save(central->saveimageEvent(name, image_source));
    view()->update();
    update();
}

void QtMainWindow::saveImagemsgbox_event()
{
    run_chooser(this, "Choose Slice", "image_layout", QBoxLayout::LeftToRight,
                {{"RENDERING", [this] { saveImageREN_event(); }},
                 {"XY", [this] { saveImageXY_event(); }},
                 {"XZ", [this] { saveImageXZ_event(); }},
                 {"YZ", [this] { saveImageYZ_event(); }}},
                [this](QDialog* d) { image_chooser = d; });
    image_chooser = nullptr;
    view()->update();
    update();
}

void QtMainWindow::saveImageREN_event() { image_source = 1; }
void QtMainWindow::saveImageXY_event() { image_source = 2; }
void QtMainWindow::saveImageXZ_event() { image_source = 3; }
void QtMainWindow::saveImageYZ_event() { image_source = 4; }

void QtMainWindow::saveMovie_event()
{
    saveMoviemsgbox_event();
    view()->update();
    update();
}

void QtMainWindow::saveMoviemsgbox_event()
{
    const QString degrees(QChar(0xB0));
    // The chooser stays open, modal, while a button's movie records.
    run_chooser(this, "Create Movie", "movie_layout", QBoxLayout::TopToBottom,
                {{"360" + degrees + " Y Axis", [this] { movie_rotY360_event(); }},
                 {"720" + degrees + " Y Axis", [this] { movie_rotY720_event(); }},
                 {"360" + degrees + " Y Axis + 360" + degrees + " X Axis", [this] { movie_rotY360rotX360_event(); }},
                 {"360" + degrees + " YX Axis", [this] { movie_rotXY360_event(); }},
                 {"Y Clip + X Clip", [this] { movie_rotYXclip_event(); }},
                 {"Y Sections + X Sections + Z Sections", [this] { movie_sectionsXYZ_event(); }},
                 {"360 Y Axis + 360 XY Axis Domains + 360 XY Axis", [this] { movie_domains_event(); }},
                 {"360 Y Axis + 360 XY Axis Domains + 360 Y Axis", [this] { movie_domains2_event(); }}},
                [this](QDialog* d) { movie_chooser = d; });
    movie_chooser = nullptr;
}

void QtMainWindow::movie_rotY360_event() { view()->movie_rotY360(); }
void QtMainWindow::movie_rotY720_event() { view()->movie_rotY720(); }
void QtMainWindow::movie_rotY360rotX360_event() { view()->movie_rotY360rotX360(); }
void QtMainWindow::movie_rotXY360_event() { view()->movie_rotXY360(); }
void QtMainWindow::movie_rotYXclip_event() { view()->movie_rotYXclip(); }
void QtMainWindow::movie_sectionsXYZ_event() { view()->movie_sectionsXYZ(); }
void QtMainWindow::movie_domains_event() { view()->movie_domains(movie_domain_list()); }
void QtMainWindow::movie_domains2_event() { view()->movie_domains2(movie_domain_list()); }

// The domain list panel's list, whatever is ticked.
ListDomain* QtMainWindow::movie_domain_list()
{
    return domain_editor->domaintab->domains.get();
}
