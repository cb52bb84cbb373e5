/*
 * Compares grabbed framebuffer regions against expected colours. Every helper first converts the
 * image to RGBA8888 and clips the rectangle to it. mean_colour averages the pixels, and count_near
 * counts those within a per-channel tolerance. The region_* functions turn these results into
 * GoogleTest assertions whose messages give the measured values. Failure pictures go to
 * test_output_dir under the running test's name.
 */
#include "PixelChecks.h"

#include <cstdlib>

#include <QDir>

namespace {

QImage as_rgba(const QImage& image)
{
    // Returns the image itself when it is already RGBA8888, so the usual grab() result is not
    // converted.
    return image.format() == QImage::Format_RGBA8888
               ? image
               : image.convertToFormat(QImage::Format_RGBA8888);
}

bool near(int a, int b, int tolerance)
{
    return std::abs(a - b) <= tolerance;
}

}  // namespace

QColor mean_colour(const QImage& image, const QRect& rect)
{
    const QImage rgba = as_rgba(image);
    const QRect r = rect.intersected(rgba.rect());
    // A rectangle wholly outside the image gives an invalid QColor, which region_mean_near treats
    // as a failure.
    if (r.isEmpty())
        return QColor();
    double sum[4] = {0, 0, 0, 0};
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar* row = rgba.constScanLine(y);
        for (int x = r.left(); x <= r.right(); ++x)
            for (int c = 0; c < 4; ++c)
                sum[c] += row[4 * x + c];
    }
    // Each channel mean is rounded: red values 10 and 11 over two pixels give 10.5 + 0.5, so 11.
    const double n = double(r.width()) * r.height();
    return QColor(int(sum[0] / n + 0.5), int(sum[1] / n + 0.5), int(sum[2] / n + 0.5),
                  int(sum[3] / n + 0.5));
}

int count_near(const QImage& image, const QRect& rect, const QColor& colour, int tolerance,
               bool with_alpha)
{
    const QImage rgba = as_rgba(image);
    const QRect r = rect.intersected(rgba.rect());
    const int want[4] = {colour.red(), colour.green(), colour.blue(), colour.alpha()};
    const int channels = with_alpha ? 4 : 3;
    int count = 0;
    for (int y = r.top(); y <= r.bottom() && !r.isEmpty(); ++y) {
        const uchar* row = rgba.constScanLine(y);
        for (int x = r.left(); x <= r.right(); ++x) {
            bool ok = true;
            // Without with_alpha only red, green and blue are compared; the first channel out of
            // tolerance ends the check for that pixel.
            for (int c = 0; c < channels && ok; ++c)
                ok = near(row[4 * x + c], want[c], tolerance);
            count += ok ? 1 : 0;
        }
    }
    return count;
}

bool colour_near(const QColor& a, const QColor& b, int tolerance, bool with_alpha)
{
    return near(a.red(), b.red(), tolerance) && near(a.green(), b.green(), tolerance)
           && near(a.blue(), b.blue(), tolerance)
           && (!with_alpha || near(a.alpha(), b.alpha(), tolerance));
}

QString colour_text(const QColor& c)
{
    return QStringLiteral("%1,%2,%3,%4").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

namespace {

QString rect_text(const QRect& r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

::testing::AssertionResult region_mean_near(const QImage& image, const QRect& rect,
                                            const QColor& colour, int tolerance)
{
    const QColor mean = mean_colour(image, rect);
    if (mean.isValid() && colour_near(mean, colour, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "mean of region " << rect_text(rect).toStdString() << " is "
           << colour_text(mean).toStdString() << ", expected " << colour_text(colour).toStdString()
           << " within " << tolerance;
}

::testing::AssertionResult region_all_near(const QImage& image, const QRect& rect,
                                           const QColor& colour, int tolerance)
{
    const QRect r = rect.intersected(image.rect());
    const int n = count_near(image, r, colour, tolerance);
    // The area comes from the clipped rectangle and zero area fails, so a region off the image
    // never passes.
    const int area = r.width() * r.height();
    if (area > 0 && n == area)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << n << " of " << area << " pixels of region " << rect_text(rect).toStdString()
           << " near " << colour_text(colour).toStdString() << " (mean "
           << colour_text(mean_colour(image, r)).toStdString() << ")";
}

::testing::AssertionResult region_none_near(const QImage& image, const QRect& rect,
                                            const QColor& colour, int tolerance)
{
    const QRect r = rect.intersected(image.rect());
    const int n = count_near(image, r, colour, tolerance);
    // An empty clipped region fails too, rather than passing for lack of pixels.
    if (!r.isEmpty() && n == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << n << " pixels of region " << rect_text(rect).toStdString() << " near "
           << colour_text(colour).toStdString() << ", expected none";
}

QString test_output_dir()
{
    const QByteArray env = qgetenv("LUMIGRAIN_TEST_OUTPUT");
    // An unset or empty variable falls back to the current directory.
    return env.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(env);
}

QString save_test_image(const QImage& image, const QString& suffix)
{
    QString name = QStringLiteral("gl");
    // Outside a running test the name is just gl.
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        name = QString::fromUtf8(info->test_suite_name()) + QLatin1Char('.')
               + QString::fromUtf8(info->name());
    // Parameterised test names contain '/', which would otherwise send the path into a
    // subdirectory.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString dir = test_output_dir();
    // Creates the directory if needed; if that fails, the save fails and the result is empty.
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + suffix + QStringLiteral(".png");
    // Without alpha: a cleared framebuffer is often transparent, and the
    // picture should show what the screen would.
    return image.convertToFormat(QImage::Format_RGB888).save(path, "PNG") ? path : QString();
}
