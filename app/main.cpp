#include <clocale>

#include <QApplication>
#include <QFile>
#include <QOpenGLContext>
#include <QScreen>

#include "QtGLWidget.h"
#include "QtMainWindow.h"
#include "Platform.h"
#include "SurfaceFormat.h"

int main(int argc, char** argv)
{
    tune_allocator_for_large_buffers();
    set_default_surface_format();

    // QApplication removes the options it understands from argc and argv.
    QApplication app(argc, argv);
    // Header numbers are read in the C locale whatever the environment says.
    std::setlocale(LC_NUMERIC, "C");

    {
        QOpenGLContext probe;
        if (!probe.create()) {
            qWarning("This system has no OpenGL support. Exiting.");
            return -1;
        }
    }

    auto* window = new QtMainWindow();
    window->setWindowTitle("Lumigrain v1.72 - by the Lumigrain developers");

    // The stored size, not the frame's, places the window in the middle.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->geometry();
        window->move(int(desk.width() * 0.5 - window->stored_width * 0.5),
                     int(desk.height() * 0.5 - window->stored_height * 0.5));
    }

    if (argc > 1) {
        QtGLWidget* view = window->view();
        view->startup_file = 1;
        view->working.file_name = QFile::decodeName(argv[1]);
        view->working.file_type = VOLUME_RAW;
    }

    window->show();
    return app.exec();
}
