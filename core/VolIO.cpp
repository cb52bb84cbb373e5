#include "VolIO.h"
#include "Parallel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <omp.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "CoreHooks.h"
#include "SaveFileCommit.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The name with its last three characters replaced; short names are
// replaced whole rather than indexed out of range.
QString replace_last_three(const QString& name, const QString& with)
{
    return name.left(name.size() >= 3 ? name.size() - 3 : 0) + with;
}

// The data file beside a header: "raw" in place of the extension, or "RAW"
// when only that exists (file systems are case-sensitive).
QString raw_data_path(const QString& header)
{
    const QString lower = replace_last_three(header, "raw");
    if (QFile::exists(lower))
        return lower;
    const QString upper = replace_last_three(header, "RAW");
    if (QFile::exists(upper))
        return upper;
    return lower;
}

// A header number for a message: as the header writes it, since the value
// read is clamped to int; the value itself when no text was kept.
QString as_written(const std::string& text, int value)
{
    return text.empty() ? QString::number(value) : QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Reads n bytes at offset from fd, whatever the file position; false on a
// failed or short read. Threads may read one descriptor at once.
bool read_at(int fd, unsigned char* out, std::size_t n, std::int64_t offset)
{
    while (n > 0) {
        const ssize_t got = ::pread(fd, out, n, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        n -= std::size_t(got);
        offset += got;
    }
    return true;
}

// Zeroes bytes [from, to) of a block on every core, a slab at a time,
// stepping the dialog (at `value`, whatever its Cancel says) between slabs.
void zero_answering(unsigned char* block, std::size_t from, std::size_t to, ProgressSink& progress, int value)
{
    constexpr std::size_t kSlab = std::size_t(128) << 20;
    for (std::size_t at = from; at < to; at += kSlab) {
        if (at != from)
            progress.step(value);
        zero_bytes_in_parallel(block + at, std::min(kSlab, to - at));
    }
}

std::string local_name(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

bool print_save_error()
{
    std::printf("ERROR: Saving RAW volume...  [VOLIOsave_RAW()]\n");
    std::fflush(stdout);
    return false;
}

} // namespace

void show_progress(int, int) {}

int floor_power_of_two(int n)
{
    if (n <= 0)
        return 0;
    int p = 1;
    while (n >>= 1)
        p <<= 1;
    return p;
}

int VolIO::fit_side(int side, int gl_limit)
{
    if (side <= 32) return 32;
    if (side <= 64) return 64;
    if (side <= 128) return 128;
    if (side <= 256) return 256;
    if (side <= 512) return 512;
    return side <= gl_limit ? side : gl_limit;
}

void VolIO::fit_texture_size()
{
    if (!volume)
        return;
    const int limit = max_3d_texture_size();
    volume->texwidth = fit_side(volume->texwidth, limit);
    volume->texheight = fit_side(volume->texheight, limit);
    volume->texdepth = fit_side(volume->texdepth, limit);
}

bool VolIO::fail(const QString& why)
{
    last_error = why;
    return false;
}

bool VolIO::fail_with_box(const QString& text, const QString& why)
{
    show_warning_box("WARNING", text + why);
    return fail(why);
}

QString shown_file_name(const QString& path)
{
    const QFileInfo info(path);
    if (!info.fileName().isEmpty())
        return info.fileName();
    return QDir(path).dirName();
}

bool VolIO::load_RAW(const QString& path, int mode)
{
    last_error.clear();
    last_warning.clear();
    if (!volume)
        return fail("there is no volume to load into");

    // A folder opens for reading but yields no lines.
    const QFileInfo header_info(path);
    const QString header_name = shown_file_name(path);
    if (header_info.isDir())
        return fail(header_name + " is a folder, not a .dat header");
    RawHeader header;
    if (!header.read(local_name(path)))
        return fail(header_name + (header_info.exists() ? " cannot be read" : " does not exist"));

    // Everything is checked before the working volume is touched: a failed
    // load leaves it, and the scale, as they were.
    const int res[3] = {header.resx, header.resy, header.resz};
    if (res[0] == 0 || res[1] == 0 || res[2] == 0) {
        if (header_info.size() == 0)
            return fail(header_name + " is empty");
        if (header_name.endsWith(".raw", Qt::CaseInsensitive))
            return fail(header_name + " is a data file, not a .dat header");
        return fail(header_name + " has no \"Resolution:\" line of three non-zero sizes");
    }
    const int limit = max_3d_texture_size();
    for (int side : res)
        if (side < 0 || side > limit) {
            const QString sides = as_written(header.resolution_text[0], res[0]) + " "
                                  + as_written(header.resolution_text[1], res[1]) + " "
                                  + as_written(header.resolution_text[2], res[2]);
            std::printf("ERROR: RAW resolution %s is outside 1..%d\n", sides.toLatin1().constData(), limit);
            return fail(QString("RAW resolution %1 in %2 is outside 1..%3").arg(sides, header_name).arg(limit));
        }
    const int bpv = RawHeader::bytes_per_voxel(header.channels);
    if (bpv == 0) {
        const QString channels = as_written(header.channels_text, header.channels);
        std::printf("ERROR: RAW header gives %s channels; 1, 4 or 6 are read\n", channels.toLatin1().constData());
        return fail(QString("RAW header %1 gives %2 channels; 1, 4 or 6 are read").arg(header_name, channels));
    }

    Volume loaded;
    loaded.texwidth = fit_side(res[0], limit);
    loaded.texheight = fit_side(res[1], limit);
    loaded.texdepth = fit_side(res[2], limit);

    QString why;
    if (!load_grid_fits(loaded, *volume, mode, &why))
        return fail(why);

    const QString data_path = raw_data_path(path);
    const QFileInfo data_info(data_path);
    const QString data_name = shown_file_name(data_path);
    FilePtr file(std::fopen(QFile::encodeName(data_path).constData(), "rb"));
    if (!file)
        return fail_with_box("No volume loaded. \n",
                             data_name + (data_info.exists() ? " cannot be opened" : " does not exist"));
    const std::int64_t needed = std::int64_t(res[0]) * res[1] * res[2] * bpv;
    const std::int64_t present = data_info.size();
    if (data_info.isDir())
        return fail(data_name + " is a folder, not a data file");
    if (present < needed) {
        std::printf("ERROR: RAW data file %s holds %lld bytes; the header needs %lld\n",
                    QFile::encodeName(data_path).constData(), (long long)present, (long long)needed);
        return fail(QString("%1 holds %2 bytes; the header needs %3").arg(data_name).arg(present).arg(needed));
    }

    // A new block fresh from the system reads as zeros; a reused one holds
    // the bytes of an earlier volume (stale), which are zeroed where the
    // file writes nothing, in parallel, while the dialog stays answered.
    // Modes 1 and 4 write all four bytes of every data voxel: only the
    // padding and the slices not read need zeros then.
    const bool writes_all = mode == CHANNEL_RED || mode == CHANNEL_RGBA;
    bool stale = false;
    if (!start_load_block(loaded, *volume, mode, &stale))
        return fail(no_memory_for(loaded));
    const bool zero_padding = stale && writes_all;
    loaded.file_name = path;
    loaded.width = res[0];
    loaded.height = res[1];
    loaded.depth = res[2];

    const int zoff = (loaded.texdepth - res[2]) / 2;
    const std::size_t plane = std::size_t(loaded.texwidth) * std::size_t(loaded.texheight) * 4;
    const int fd = ::fileno(file.get());
    const std::size_t slice_bytes = header.slice_bytes();
    // RGBA data that fills the grid's slices is read straight into the block.
    const bool direct = header.channels == 4 && mode == CHANNEL_RGBA && res[0] == loaded.texwidth
                        && res[1] == loaded.texheight;
    // Slices are read and converted in batches, each slice by one thread
    // with its own reads at its own offset; the dialog is stepped and
    // polled for every slice before its batch, and so only between batches.
    // The first batch holds one slice a thread; each next one is sized from
    // the pace of the last to take about 100 ms, so that the dialog shows
    // and answers within a fraction of a second however fast the file reads.
    // It holds at least one slice a thread (the end of each batch waits for
    // its slowest slice) and at most four times the last batch.
    const int threads = std::max(1, omp_get_max_threads());
    int batch = threads;
    int done = 0;
    bool failed = false;
    {
        auto progress = open_progress_dialog("Loading RAW Volume...", res[2]);
        if (stale && !writes_all)
            zero_answering(loaded.voxels, 0, loaded.byte_count(), *progress, 0);
        while (done < res[2] && !failed) {
            const auto batch_start = std::chrono::steady_clock::now();
            int end = std::min(res[2], done + batch);
            for (int s = done; s < end; ++s) {
                show_progress(zoff + s, zoff + res[2]);
                // A cancelled load keeps the slices read so far.
                if (progress->step(s)) {
                    end = s;
                    break;
                }
            }
            const bool cancelled = end < std::min(res[2], done + batch);
#pragma omp parallel if (worth_sharing(plane / 4 * std::size_t(end - done)))
            {
                std::vector<unsigned char> data(direct ? 0 : slice_bytes);
#pragma omp for schedule(dynamic, 1)
                for (int s = done; s < end; ++s) {
                    unsigned char* target = direct ? loaded.voxels + std::size_t(zoff + s) * plane : data.data();
                    bool ok = read_at(fd, target, slice_bytes, std::int64_t(s) * std::int64_t(slice_bytes));
                    ok = ok && header.convert_slice(zoff + s, target, loaded.voxels, mode, loaded.texwidth,
                                                    loaded.texheight, zero_padding);
                    if (!ok) {
#pragma omp atomic write
                        failed = true;
                    }
                }
            }
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - batch_start).count();
            batch = std::clamp(int(double(end - done) * 100.0 / std::max(ms, 1.0)), threads, 4 * batch);
            done = end;
            if (cancelled)
                break;
        }
        // The padding, and slices a cancel left unread, hold zeros as in a
        // new block.
        if (zero_padding && !failed) {
            zero_answering(loaded.voxels, 0, std::size_t(zoff) * plane, *progress, done);
            zero_answering(loaded.voxels, std::size_t(zoff + done) * plane, loaded.byte_count(), *progress, done);
        }
    }
    if (failed) {
        std::printf("ERROR: reading RAW data file %s failed\n", QFile::encodeName(data_path).constData());
        return fail("reading " + data_name + " failed");
    }
    file.reset();
    std::printf("\n");

    volume->swap(loaded);
    scale = header.scale;
    return true;
}

bool VolIO::save_RAW(const QString& path)
{
    if (!volume || !volume->voxels
        || (volume->texwidth != 0 && volume->texheight != 0 && volume->texdepth == 1))
        return false;

    QString header_path = path;
    if (header_path.size() < 4 || header_path.at(header_path.size() - 4) != QLatin1Char('.'))
        header_path += ".dat";
    else if (header_path.endsWith(".raw", Qt::CaseInsensitive))
        header_path = replace_last_three(header_path, "dat"); // never the header over the data
    const QString data_path = replace_last_three(header_path, "raw");

    // Both files go through temporaries and replace the old pair only when
    // everything is written: data first, then the header. The two renames
    // are not one step: the old data is kept aside until the header is in
    // place and put back if the header's commit fails, so that a failure
    // leaves the old pair whole.
    QSaveFile header(header_path);
    const std::string text =
        RawHeader::text(volume->texwidth, volume->texheight, volume->texdepth, scale);
    if (!header.open(QIODevice::WriteOnly) || header.write(text.data(), qint64(text.size())) != qint64(text.size()))
        return print_save_error();

    QSaveFile data(data_path);
    if (!data.open(QIODevice::WriteOnly))
        return print_save_error();
    // The slices go through the C runtime on a duplicate of the temporary's descriptor.
    const int fd = ::dup(data.handle());
    std::FILE* out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!out) {
        if (fd >= 0)
            ::close(fd);
        return print_save_error();
    }
    std::printf("Saving RAW volume... \n");
    RawHeader writer;
    bool ok = true;
    for (int z = 0; z < volume->texdepth && ok; ++z) {
        show_progress(z, volume->texdepth);
        ok = writer.write_slice(out, volume->voxels, volume->texwidth, volume->texheight, z);
    }
    ok = std::fflush(out) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    if (!ok || !commit_pair(data, header))
        return print_save_error();
    std::printf("\n");
    return true;
}

void VolIO::reload()
{
    if (!volume)
        return;
    std::printf("Reloading Data...\n");
    const QString name = volume->file_name;
    switch (volume->file_type) {
    case VOLUME_SLICES: load_image_stack(name, CHANNEL_RGBA); break;
    case VOLUME_RAW: load_RAW(name, CHANNEL_RGBA); break;
    case VOLUME_WOOLZ: load_WLZ(name, CHANNEL_RGBA); break;
    default: break;
    }
}

bool load_grid_fits(const Volume& loaded, const Volume& current, int mode, QString* why)
{
    if (channel_mode_replaces(current, mode)
        || (loaded.texwidth == current.texwidth && loaded.texheight == current.texheight
            && loaded.texdepth == current.texdepth))
        return true;
    std::printf("ERROR: a %dx%dx%d grid cannot be laid over the %dx%dx%d volume\n", loaded.texwidth,
                loaded.texheight, loaded.texdepth, current.texwidth, current.texheight, current.texdepth);
    if (why)
        *why = QString("a %1x%2x%3 grid cannot be laid over the %4x%5x%6 volume")
                   .arg(loaded.texwidth).arg(loaded.texheight).arg(loaded.texdepth)
                   .arg(current.texwidth).arg(current.texheight).arg(current.texdepth);
    return false;
}

QString no_memory_for(const Volume& loaded)
{
    return QString("not enough memory for a %1x%2x%3 volume")
        .arg(loaded.texwidth)
        .arg(loaded.texheight)
        .arg(loaded.texdepth);
}

bool start_load_block(Volume& loaded, const Volume& current, int mode, bool* stale)
{
    if (stale)
        *stale = false;
    if (channel_mode_replaces(current, mode)) {
        bool zeroed = false;
        if (!(stale ? loaded.allocate_uninitialised(&zeroed) : loaded.allocate_zeroed()))
            return false;
        if (stale)
            *stale = !zeroed;
        loaded.file_type = current.file_type;
        return true;
    }
    loaded = current; // same grid: load_grid_fits checked it
    return loaded.voxels != nullptr;
}
