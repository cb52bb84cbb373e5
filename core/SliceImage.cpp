#include "SliceImage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QFile>
#include <QImageReader>

#include "BmpPixelCheck.h"
#include "VolIO.h"

namespace {

QString cannot_read(const QString& path, const char* format)
{
    return QString("%1 cannot be read as %2").arg(shown_file_name(path), format);
}

QString declares_more(const QString& path, QSize size, const QString& than)
{
    return QString("%1 declares %2x%3 pixels, more than %4")
        .arg(shown_file_name(path))
        .arg(size.width())
        .arg(size.height())
        .arg(than);
}

QString where_it_stops(const QString& path, const BmpPixels& p)
{
    QString place;
    switch (p.stops_in) {
    case BmpPixels::Stop::Header: place = "its header"; break;
    case BmpPixels::Stop::Masks: place = "its colour masks"; break;
    case BmpPixels::Stop::Palette: place = "its palette"; break;
    default: place = QString("the %1x%2 pixels it declares").arg(p.width).arg(p.height); break;
    }
    return QString("%1 ends early: its %2 bytes stop inside %3").arg(shown_file_name(path)).arg(p.held).arg(place);
}

// The decoder fills a picture it is handed when that picture has the size
// and format it decodes to. Handed one cleared to 0, a pixel the file does
// not give stays 0. A picture it made itself instead (other format) is not
// taken: its unset pixels would be memory. *made then says its format.
QImage decode_cleared(QImageReader& reader, QSize size, QImage::Format format, QImage::Format* made)
{
    QImage image(size, format);
    if (image.isNull())
        return QImage();
    std::memset(image.bits(), 0, std::size_t(image.sizeInBytes()));
    const uchar* cleared = image.constBits();
    if (!reader.read(&image))
        return QImage();
    if (image.constBits() != cleared || image.format() != format || image.size() != size) {
        *made = image.format();
        return QImage();
    }
    return image;
}

// The pixels a run-length stream skips read as black, as if the file held 0
// there: in an indexed picture 0 is the first palette colour.
QImage blacken(const QImage& image, const std::vector<std::pair<std::int64_t, std::int64_t>>& skipped)
{
    QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const std::int64_t w = rgb.width();
    for (const auto& [first, end] : skipped)
        for (std::int64_t i = first; i < end; ++i)
            reinterpret_cast<QRgb*>(rgb.scanLine(int(i / w)))[i % w] = qRgb(0, 0, 0);
    return rgb;
}

QImage read_bmp(const QString& path, QFile& file, QImageReader& reader, QSize size, QString* why)
{
    // The reader's limit on a picture's memory holds for one it is handed
    // too, though it does not apply it to one.
    QImage::Format format = reader.imageFormat();
    const std::int64_t row = (std::int64_t(size.width()) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4;
    const std::int64_t limit_mb = QImageReader::allocationLimit();
    if (limit_mb > 0 && row * size.height() > (limit_mb << 20)) {
        if (why)
            *why = declares_more(path, size, QString("the image reader's %1 MB allow").arg(limit_mb));
        return QImage();
    }
    const qint64 header_end = file.pos();
    const BmpPixels pixels = check_bmp_pixels(file);
    if (pixels.stops_in != BmpPixels::Stop::Nowhere) {
        if (why)
            *why = where_it_stops(path, pixels);
        return QImage();
    }
    const QImage::Format reported = format;
    file.seek(header_end);   // where the reader stopped after the header
    QImage image = decode_cleared(reader, size, format, &format);
    if (image.isNull() && format != reported) {
        // The decoder reports some files with an alpha mask as having no
        // alpha: once more, from the start, in the format it chose.
        file.seek(0);
        QImageReader again(&file, "BMP");
        image = decode_cleared(again, size, format, &format);
    }
    if (!image.isNull() && !pixels.skipped.empty())
        image = blacken(image, pixels.skipped);
    if (image.isNull() && why)
        *why = cannot_read(path, "BMP");
    return image;
}

} // namespace

QImage read_slice(const QString& path, const char* format, int limit, QString* why)
{
    // A BMP is decoded from a file opened here, which its end check reads
    // too (buffered: the run-length decoder reads a byte at a time).
    const bool bmp = qstrcmp(format, "BMP") == 0;
    QFile file(path);
    QImageReader reader;
    if (bmp) {
        file.open(QIODevice::ReadOnly);
        reader.setDevice(&file);
    } else {
        reader.setFileName(path);
    }
    reader.setFormat(format);

    QSize declared = reader.size();
    if (bmp)   // a BMP whose rows run top first declares a negative height
        declared.setHeight(std::abs(declared.height()));
    if (!declared.isValid()) {
        if (why)
            *why = cannot_read(path, format);
        return QImage();
    }
    // Decoding costs what the header declares, and a file of a few hundred
    // bytes may declare millions of pixels.
    const std::int64_t most = std::int64_t(limit) * limit;
    if (std::int64_t(declared.width()) * declared.height() > most) {
        std::printf("WARNING: %s declares %dx%d pixels, more than a %dx%d slice holds; it is not read\n",
                    QFile::encodeName(path).constData(), declared.width(), declared.height(), limit, limit);
        if (why)
            *why = declares_more(path, declared, QString("a %1x%1 slice holds").arg(limit));
        return QImage();
    }
    if (bmp)
        return read_bmp(path, file, reader, declared, why);
    const QImage image = reader.read();
    if (image.isNull() && why)
        *why = cannot_read(path, format);
    return image;
}
