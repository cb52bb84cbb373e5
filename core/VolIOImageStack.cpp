#include "VolIO.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <omp.h>

#include "CoreHooks.h"
#include "SliceImage.h"

namespace {

// The format of every slice is decided once, from the first file's path.
const char* slice_format(const QString& path)
{
    if (path.contains(".bmp", Qt::CaseInsensitive))
        return "BMP";
    if (path.contains(".png", Qt::CaseInsensitive))
        return "PNG";
    return nullptr;
}

inline unsigned char grey_of(QRgb c)
{
    return static_cast<unsigned char>((5 * qBlue(c) + 16 * qGreen(c) + 11 * qRed(c)) >> 5);
}

// Writes one image into slice z of the block by the channel mode. Only the
// pixels inside both the image and the grid are read or written; an image
// larger than the grid is cut to it before its pixels are converted.
void store_slice(const QImage& image, Volume& v, int z, int mode)
{
    const int w = std::min(image.width(), v.texwidth);
    const int h = std::min(image.height(), v.texheight);
    const QImage part = w < image.width() || h < image.height() ? image.copy(0, 0, w, h) : image;
    const QImage rgb = (part.format() == QImage::Format_RGB32 || part.format() == QImage::Format_ARGB32)
                           ? part
                           : part.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        unsigned char* out = v.voxels + 4 * v.index64(0, y, z);
        for (int x = 0; x < w; ++x, out += 4) {
            const QRgb c = line[x];
            store_channel_value(out, mode, qRed(c), qGreen(c), qBlue(c), grey_of(c));
        }
    }
}

// A slice that could not be read is stored as if every pixel of it read 0:
// a new block is zero there already, and an overlay's channel is cleared
// rather than keeping the volume before it.
void store_unread_slice(Volume& v, int z, int mode)
{
    unsigned char* out = v.voxels + 4 * v.index64(0, 0, z);
    for (std::size_t i = 0, n = std::size_t(v.texwidth) * std::size_t(v.texheight); i < n; ++i, out += 4)
        store_channel_value(out, mode, 0, 0, 0, 0);
}

} // namespace

bool VolIO::load_image_stack(const QString& directory, int mode)
{
    last_error.clear();
    last_warning.clear();
    if (!volume)
        return fail("there is no volume to load into");

    const QDir dir(directory, QStringLiteral("*.png *.bmp"), QDir::Name,
                   QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    const QStringList entries = dir.entryList();
    const int count = int(entries.size());
    if (count == 0) {
        const QString folder = shown_file_name(directory);
        return fail_with_box("No files found in directory. \n",
                             "the folder " + folder
                                 + (QFileInfo(directory).isDir() ? " holds no .png or .bmp files" : " does not exist"));
    }

    // The caller passes the directory with its trailing separator.
    const QString first_path = directory + entries.first();
    const char* format = slice_format(first_path);
    const int limit = max_3d_texture_size();
    QString why = shown_file_name(first_path) + " is neither a .png nor a .bmp file";
    const QImage first = format ? read_slice(first_path, format, limit, &why) : QImage();
    if (first.width() == 0 && first.height() == 0)
        return fail_with_box("Could not open a file. \n", why);

    // Everything is checked before the working volume is touched: a failed
    // load leaves it as it was.
    Volume loaded;
    loaded.texwidth = fit_side(first.width(), limit);
    loaded.texheight = fit_side(first.height(), limit);
    loaded.texdepth = fit_side(count, limit);
    const int first_width = first.width();
    const int first_height = first.height();

    const int depth = std::min(count, loaded.texdepth);
    if (depth < count)
        std::printf("WARNING: %d slice files in %s; the last %d beyond the texture depth %d are ignored\n",
                    count, QFile::encodeName(directory).constData(), count - depth, loaded.texdepth);

    if (!load_grid_fits(loaded, *volume, mode, &why))
        return fail(why);
    if (!start_load_block(loaded, *volume, mode))
        return fail(no_memory_for(loaded));
    loaded.file_name = directory;
    // Data dimensions are the first image's, clamped to the grid.
    loaded.width = std::min(first_width, loaded.texwidth);
    loaded.height = std::min(first_height, loaded.texheight);
    loaded.depth = depth;

    // Slices are decoded and stored in batches, each slice by one thread;
    // the dialog is stepped and polled for every slice before its batch.
    // A slice that cannot be read is left empty and the load goes on; each
    // thread marks its own slices, so the one named is the same every run.
    std::vector<char> unread(std::size_t(depth), 0);
    {
        auto progress = open_progress_dialog("Loading PNG/BMP Volume...", count);
        const int batch = 2 * omp_get_max_threads();
        for (int done = 0; done < depth;) {
            const int full = std::min(depth, done + batch);
            int end = done;
            while (end < full && !progress->step(end))
                ++end;
#pragma omp parallel for schedule(dynamic, 1)
            for (int i = done; i < end; ++i) {
                // The last file by name is slice 0.
                const QString path = directory + entries.at(count - 1 - i);
                // The first file, already decoded for the grid, is not read twice:
                // a small file may declare a picture of many megabytes.
                const QImage image = i == count - 1 ? first : read_slice(path, format, limit);
                if (image.isNull()) {
#pragma omp critical(lumigrain_slice_warning)
                    std::printf("WARNING: could not read slice %d from %s; it is left empty\n", i,
                                QFile::encodeName(path).constData());
                    unread[std::size_t(i)] = 1;
                    store_unread_slice(loaded, i, mode);
                    continue;
                }
                store_slice(image, loaded, i, mode);
            }
            if (end < full)
                break;   // cancelled
            done = end;
        }
    }

    // Named by the slice the views show it at: the first one the load came to.
    const auto first_unread = std::find(unread.begin(), unread.end(), 1);
    if (first_unread != unread.end()) {
        const int slice = int(first_unread - unread.begin());
        const int unread_count = int(std::count(unread.begin(), unread.end(), 1));
        const QString first = QString("%1 (slice %2)")
                                  .arg(shown_file_name(directory + entries.at(count - 1 - slice)))
                                  .arg(slice);
        last_warning = unread_count == 1
                           ? first + " could not be read and is left empty."
                           : QString("%1 slices could not be read and are left empty; the first is %2.")
                                 .arg(unread_count)
                                 .arg(first);
    }

    volume->swap(loaded);
    return true;
}
