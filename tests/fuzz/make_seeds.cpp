// Writes the seed inputs of the fuzz targets: small valid files of each
// kind, made with this program's own writers (and the test Woolz writer),
// one folder per target under the directory given. Run it when a format
// changes and commit what it writes to tests/fuzz/seeds/.

#include <cstdio>
#include <functional>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include "DomainFile.h"
#include "LineSegmentObject.h"
#include "ListDomain.h"
#include "Mesh.h"
#include "PlaneWidgetInCube.h"
#include "VolDomain.h"
#include "VolIO.h"
#include "WlzWriter.h"

namespace {

// Seed folder given on the command line; main sets it before any seed function runs, and seed_path
// builds every output path from it.
QString root;

// Makes the target's folder on each call (mkpath also succeeds when the folder already exists), so
// callers never create folders themselves.
QString seed_path(const QString& target, const QString& name)
{
    QDir().mkpath(root + "/" + target);
    return root + "/" + target + "/" + name;
}

// A failed open or a short write is only reported on stderr; the remaining seeds are still written
// and main still returns 0.
void put(const QString& target, const QString& name, const QByteArray& bytes)
{
    QFile f(seed_path(target, name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
}

// The program's writers take a path, so seeds pass through a file named "tmp" in the target
// folder; removing it after reading keeps it out of the seeds and lets the same path be reused.
QByteArray read_back(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QByteArray b = f.readAll();
    f.remove();
    return b;
}

// Byte i is (i * step) mod 256, so neighbouring voxels differ: step 7 at i = 40 gives 280 & 0xFF =
// 24.
QByteArray voxel_bytes(int n, int step)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((i * step) & 0xFF);
    return b;
}

// Three cases: a header from RawHeader::text with four-channel data (3 * 2 * 2 * 4 = 48 bytes), a
// hand-written one-channel header with 24 bytes, and a header with no marker or data at all.
void raw_seeds()
{
    // Header, marker, channel-mode byte, data.
    const std::string four = RawHeader::text(3, 2, 2, 1.5f);
    put("raw", "rgba_3x2x2", QByteArray::fromStdString(four) + "@@RAW@@\n" + '\x03' + voxel_bytes(3 * 2 * 2 * 4, 7));
    const QByteArray grey = "Resolution: 4 3 2\nChannels: 1\nFormat: UCHAR\nScale: 2\n\n";
    put("raw", "grey_4x3x2", grey + "@@RAW@@\n" + '\x04' + voxel_bytes(4 * 3 * 2, 11));
    put("raw", "header_only", QByteArray::fromStdString(RawHeader::text(40, 33, 1, 1.0f)));
}

// Fills a gradient (red from x and seed, green from y, blue from seed, alpha 255) and encodes it
// in memory through a QBuffer in the format named by kind.
QByteArray image_bytes(int w, int h, QImage::Format format, const char* kind, int seed)
{
    QImage img(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgba((x * 40 + seed) & 0xFF, (y * 60) & 0xFF, seed & 0xFF, 255));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, kind);
    return out;
}

// Images are joined with the "@@SLICE@@" marker that fuzz_slices splits on; there the PNG parts
// start with the PNG signature and so get .png names, and the BMP parts get .bmp.
void slice_seeds()
{
    put("slices", "png_three", image_bytes(4, 3, QImage::Format_ARGB32, "PNG", 1) + "@@SLICE@@"
                                   + image_bytes(4, 3, QImage::Format_ARGB32, "PNG", 90) + "@@SLICE@@"
                                   + image_bytes(4, 3, QImage::Format_ARGB32, "PNG", 200));
    put("slices", "bmp_two", image_bytes(5, 2, QImage::Format_RGB32, "BMP", 3) + "@@SLICE@@"
                                 + image_bytes(5, 2, QImage::Format_RGB32, "BMP", 4));
    put("slices", "grey_png", image_bytes(3, 3, QImage::Format_Grayscale8, "PNG", 5));
}

void wlz_seeds()
{
    // Each voxel gets x * 10 + y * 3 + z, e.g. 26 at (2, 1, 3).
    const auto value = [](int x, int y, int z) { return double(x * 10 + y * 3 + z); };
    WlzWriter ubyte;
    ubyte.object_3d(1, 2, 0, 3, 2, 2, 3, 3, value);
    WlzWriter shortv;
    shortv.object_3d(0, 0, 0, 2, 2, 3, 2, 2, value);
    WlzWriter floatv;
    floatv.object_3d(0, 0, 1, 2, 3, 2, 4, 1, value);
    const WlzWriter ragged = wlz_mixed_volume();
    // A compound array holding a transformed empty object and a polygon.
    WlzWriter compound;
    compound.byte(81).byte(1).word(2);
    compound.byte(3).byte(1);
    // The sixteen doubles are 1 at i = 0, 5, 10 and 15 and 0 elsewhere, the diagonal of a 4 x 4
    // array.
    for (int i = 0; i < 16; ++i)
        compound.dbl(i % 5 == 0 ? 1.0 : 0.0);
    compound.byte(127).byte(0);
    compound.byte(10).byte(1).word(3).word(0).word(0).word(1).word(0).word(0).word(1);
    compound.byte(0);
    const std::pair<const char*, const WlzWriter*> all[] = {
        {"ubyte_3d", &ubyte}, {"short_3d", &shortv}, {"float_3d", &floatv}, {"ragged_3d", &ragged},
        {"compound", &compound}};
    // Both the bare object reader and the volume loader read .wlz bytes, so each object seeds both
    // folders.
    for (const auto& [name, w] : all) {
        const QByteArray bytes(reinterpret_cast<const char*>(w->bytes().data()), qsizetype(w->size()));
        put("wlz", name, bytes);
        put("wlz_volume", name, bytes);
    }
}

// The three domains cover a plain index list, a repeated index (5, 5) and an empty list; the
// second file holds no domain at all over a 4 x 4 x 4 grid.
void lgd_seeds()
{
    ListDomain list;
    list.add(new VolDomain(std::vector<int32_t>{1, 2, 3, 40, 41}, "first", Vector(255, 0, 0, 255)));
    list.add(new VolDomain(std::vector<int32_t>{5, 5, 6}, "repeat", Vector(0, 128, 255, 100)));
    list.add(new VolDomain(std::vector<int32_t>{}, "empty", Vector(1, 2, 3, 4)));
    const QString path = seed_path("lgd", "tmp");
    write_domain_file(path, &list, 32, 32, 32);
    put("lgd", "three_domains", read_back(path));
    ListDomain none;
    write_domain_file(path, &none, 4, 4, 4);
    put("lgd", "empty_list", read_back(path));
}

// Built on the same 256 cube as fuzz_slc; shrinking planes to two before the second save gives a
// file holding only the first two.
void slc_seeds()
{
    PlaneWidgetInCube set;
    set.build_planes(256);
    set.select_plane(1);
    const QString path = seed_path("slc", "tmp");
    set.save(path);
    put("slc", "six_planes", read_back(path));
    set.planes.resize(2);
    set.save(path);
    put("slc", "two_planes", read_back(path));
}

void msr_seeds()
{
    LineSegmentObject lines;
    lines.names = {"first", "second"};
    lines.colours = {Vector(1, 0.5f, 0), Vector(0, 0, 1)};
    // The first line holds a point with y of 1e6 and z of 1.5e-5; the second line holds no points,
    // and both lengths are 0.
    lines.lines = {{Vector(0, 0, 0), Vector(3, 4, 0), Vector(-1, 1e6f, 1.5e-5f)}, {}};
    lines.lengths = {0, 0};
    const QString path = seed_path("msr", "tmp");
    lines.save(path);
    put("msr", "two_lines", read_back(path));
}

// Each vertex list has four entries and there are three index triples over them; the same mesh is
// written both as OBJ and in the text format.
void mesh_seeds()
{
    Mesh mesh;
    mesh.build({Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)},
               {Vector(0, 0, 1), Vector(0, 0, 1), Vector(0, 0, 1), Vector(1, 0, 0)},
               {Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1), Vector(1, 1, 1)},
               {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(1, 1, 0)},
               {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}});
    const QString obj = seed_path("obj", "tmp");
    mesh.save_OBJ(qPrintable(obj));
    put("obj", "tetrahedron", read_back(obj));
    // The hand-written faces use all four OBJ slash forms: v/t/n, v//n, v/t/ and v//.
    put("obj", "slash_forms", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvt 0 0\n"
                              "f 1/1/1 2/1/1 3/1/1\nf 1//1 2//1 3//1\nf 1/1/ 2/1/ 3/1/\nf 1// 2// 3//\n");
    const QString text = seed_path("mesh_text", "tmp");
    mesh.save_text(qPrintable(text));
    put("mesh_text", "tetrahedron", read_back(text));
}

} // namespace

// Exit code 2 for a wrong argument count; root must be set before the seed functions because every
// path starts from it.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SEED_DIRECTORY\n", argv[0]);
        return 2;
    }
    root = QString::fromLocal8Bit(argv[1]);
    raw_seeds();
    slice_seeds();
    wlz_seeds();
    lgd_seeds();
    slc_seeds();
    msr_seeds();
    mesh_seeds();
    return 0;
}
