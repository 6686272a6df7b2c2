// The compiled-in artwork: every glyph, the application icon and the tray
// images load from the resource file, render at their sizes and scales, and
// the committed PNGs are the current renderings of their SVG sources.
#include "resources/icons.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <thread>

// Names the glyph in failure messages.
void PrintTo(const GlyphInfo &glyph, std::ostream *os)
{
    *os << glyph.name << " (" << glyph.gridSize << "x" << glyph.gridSize << ")";
}

namespace {

QImage argb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage renderSvg(const QString &path, int pixels)
{
    QSvgRenderer renderer(path);
    EXPECT_TRUE(renderer.isValid()) << path.toStdString();
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

QImage iconImage(const QIcon &icon, int logicalSize, qreal ratio)
{
    return argb(icon.pixmap(QSize(logicalSize, logicalSize), ratio).toImage());
}

struct AlphaCounts
{
    int transparent = 0; // alpha 0
    int opaque = 0;      // alpha 255
};

AlphaCounts countAlpha(const QImage &image)
{
    const QImage a = argb(image);
    AlphaCounts counts;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const int alpha = qAlpha(a.pixel(x, y));
            counts.transparent += alpha == 0;
            counts.opaque += alpha == 255;
        }
    return counts;
}

// Mean absolute difference per channel (premultiplied ARGB), 0 .. 255.
double meanDifference(const QImage &first, const QImage &second)
{
    const QImage a = argb(first), b = argb(second);
    EXPECT_EQ(a.size(), b.size());
    if (a.size() != b.size())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qAlpha(p) - qAlpha(q)) + std::abs(qRed(p) - qRed(q))
                 + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (4.0 * a.width() * a.height());
}

double luminance(QColor c)
{
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// Pixels that, drawn on the toolbar's button face, reach a contrast ratio of
// 4.5 against it: the parts of a glyph that read clearly.
int highContrastPixels(const QImage &glyph)
{
    const QColor face(0xf0, 0xf0, 0xf0);
    QImage onFace(glyph.size(), QImage::Format_RGB32);
    onFace.fill(face);
    QPainter(&onFace).drawImage(0, 0, glyph);
    const double faceLum = luminance(face);
    int count = 0;
    for (int y = 0; y < onFace.height(); ++y)
        for (int x = 0; x < onFace.width(); ++x) {
            const double lum = luminance(onFace.pixelColor(x, y));
            count += (std::max(lum, faceLum) + 0.05) / (std::min(lum, faceLum) + 0.05) >= 4.5;
        }
    return count;
}

// --- glyphs -------------------------------------------------------------

TEST(GlyphTable, ListsExactlyTheGlyphFiles)
{
    QStringList listed, drawn;
    for (const GlyphInfo &glyph : kGlyphs) {
        listed << QString::fromLatin1(glyph.name) + QStringLiteral(".svg");
        drawn << QString::fromLatin1(glyph.name) + QStringLiteral(".png");
        EXPECT_EQ(glyphGridSize(QString::fromLatin1(glyph.name)), glyph.gridSize) << glyph.name;
    }
    listed.sort();
    drawn.sort();
    EXPECT_EQ(listed.removeDuplicates(), 0);
    EXPECT_EQ(QDir(QStringLiteral(":/glyphs")).entryList(QDir::Files, QDir::Name), listed);
    // Each drawn beforehand at its grid size (RendersSharpAndVisibleAtEachScale
    // tells a drawing that no longer matches its SVG).
    EXPECT_EQ(QDir(QStringLiteral(":/glyphs/1x")).entryList(QDir::Files, QDir::Name), drawn);
}

class Glyph : public ::testing::TestWithParam<GlyphInfo>
{
protected:
    QString name() const { return QString::fromLatin1(GetParam().name); }
    QString path() const { return QStringLiteral(":/glyphs/%1.svg").arg(name()); }
    int grid() const { return GetParam().gridSize; }
};

TEST_P(Glyph, IsDrawnOnItsGrid)
{
    QSvgRenderer renderer(path());
    ASSERT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.defaultSize(), QSize(grid(), grid()));
    EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, grid(), grid()));
}

// At 1x and 2x the icon holds a rendering made for that pixel size, not a
// scaled copy of another, so it stays sharp at 200 % scaling.
TEST_P(Glyph, RendersSharpAndVisibleAtEachScale)
{
    const QIcon icon = glyphIcon(name(), grid());
    ASSERT_FALSE(icon.isNull());
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QPixmap pixmap = icon.pixmap(QSize(grid(), grid()), ratio);
        const int pixels = qRound(grid() * ratio);
        ASSERT_EQ(pixmap.size(), QSize(pixels, pixels));
        EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
        const QImage image = argb(pixmap.toImage());
        EXPECT_EQ(image, renderSvg(path(), pixels));
        const AlphaCounts alpha = countAlpha(image);
        EXPECT_GE(alpha.opaque, pixels) << "hardly anything drawn";
        EXPECT_GT(alpha.transparent, 0) << "no transparent background";
        EXPECT_GE(highContrastPixels(image), pixels) << "too little contrast on the button face";
    }
}

// Any logical size is rendered for, e.g. a 16-grid glyph on a 24 button.
TEST_P(Glyph, RendersAtOtherLogicalSizes)
{
    const QImage image = iconImage(glyphIcon(name(), 24), 24, 1.0);
    ASSERT_EQ(image.size(), QSize(24, 24));
    EXPECT_EQ(image, renderSvg(path(), 24));
}

INSTANTIATE_TEST_SUITE_P(All, Glyph, ::testing::ValuesIn(kGlyphs),
                         [](const ::testing::TestParamInfo<GlyphInfo> &info) { return std::string(info.param.name); });

// Under a fractional scale factor (the test program is run a second time
// with QT_SCALE_FACTOR=1.5) the glyphs are rendered for that ratio itself.
TEST(GlyphIcon, ScreenRatioIsRenderedForDirectly)
{
    const qreal ratio = qApp->devicePixelRatio();
    const int pixels = qRound(24 * ratio);
    const QPixmap pixmap = glyphIcon(QStringLiteral("bold"), 24).pixmap(QSize(24, 24), ratio);
    ASSERT_EQ(pixmap.size(), QSize(pixels, pixels));
    EXPECT_EQ(argb(pixmap.toImage()), renderSvg(QStringLiteral(":/glyphs/bold.svg"), pixels));
}

TEST(GlyphIcon, UnknownNameOrEmptySizeGivesNullIcon)
{
    EXPECT_TRUE(glyphIcon(QStringLiteral("nosuch"), 24).isNull());
    EXPECT_TRUE(glyphIcon(QStringLiteral("Bold"), 24).isNull());
    EXPECT_TRUE(glyphIcon(QStringLiteral("bold"), 0).isNull());
    EXPECT_EQ(glyphGridSize(QStringLiteral("nosuch")), 0);
}

// --- application icon ---------------------------------------------------

struct PngHeader
{
    quint32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    int paletteEntries = -1; // -1: no PLTE chunk
};

PngHeader readPngHeader(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray data = file.readAll();
    PngHeader header;
    if (!data.startsWith("\x89PNG\r\n\x1a\n"))
        return header;
    for (qsizetype at = 8; at + 12 <= data.size();) {
        const quint32 length = qFromBigEndian<quint32>(data.constData() + at);
        const QByteArray type = data.mid(at + 4, 4);
        const char *body = data.constData() + at + 8;
        if (type == "IHDR") {
            header.width = qFromBigEndian<quint32>(body);
            header.height = qFromBigEndian<quint32>(body + 4);
            header.bitDepth = static_cast<unsigned char>(body[8]);
            header.colourType = static_cast<unsigned char>(body[9]);
        } else if (type == "PLTE") {
            header.paletteEntries = length % 3 == 0 ? int(length / 3) : 0;
        }
        at += 12 + length;
    }
    return header;
}

TEST(ApplicationIcon, PngIs32x32WithA256ColourPalette)
{
    const QString path = QStringLiteral(":/icons/plumora32.png");
    const PngHeader header = readPngHeader(path);
    EXPECT_EQ(header.width, 32u);
    EXPECT_EQ(header.height, 32u);
    EXPECT_EQ(header.colourType, 3) << "not a palette image";
    EXPECT_EQ(header.bitDepth, 8);
    EXPECT_GE(header.paletteEntries, 2);
    EXPECT_LE(header.paletteEntries, 256);

    const QImage image(path);
    ASSERT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    EXPECT_LE(image.colorCount(), 256);
    const AlphaCounts alpha = countAlpha(image);
    EXPECT_GT(alpha.opaque, 32 * 32 / 4);
    EXPECT_GT(alpha.transparent, 0) << "no transparency mask";
}

// The committed PNG is the current rendering of the SVG (render.sh), up to
// the palette's rounding.
TEST(ApplicationIcon, PngMatchesItsSvg)
{
    EXPECT_LT(meanDifference(QImage(QStringLiteral(":/icons/plumora32.png")),
                             renderSvg(QStringLiteral(":/icons/plumora.svg"), 32)),
              3.0);
}

// At 16, 64 and 128 (drawn beforehand) as at any other size, the icon is the
// SVG's rendering.
TEST(ApplicationIcon, UsesThePngAt32AndTheSvgAtOtherSizes)
{
    const QIcon icon = applicationIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(iconImage(icon, 32, 1.0), argb(QImage(QStringLiteral(":/icons/plumora32.png"))));
    for (int size : {16, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage image = iconImage(icon, size, 1.0);
        ASSERT_EQ(image.size(), QSize(size, size));
        EXPECT_EQ(image, renderSvg(QStringLiteral(":/icons/plumora.svg"), size));
    }
}

// --- tray images ----------------------------------------------------------

TEST(TrayImages, AreMasked16x16RenderingsOfTheirSvgs)
{
    for (int index = 0; index < kTrayImageCount; ++index) {
        SCOPED_TRACE(index);
        const QString png = QStringLiteral(":/icons/tray%1.png").arg(index);
        const QString svg = QStringLiteral(":/icons/tray%1.svg").arg(index);
        const QImage image(png);
        ASSERT_EQ(image.size(), QSize(16, 16));
        EXPECT_TRUE(image.hasAlphaChannel());
        const AlphaCounts alpha = countAlpha(image);
        EXPECT_GT(alpha.opaque, 16 * 16 / 8);
        EXPECT_GT(alpha.transparent, 16) << "no transparency mask";
        EXPECT_LT(meanDifference(image, renderSvg(svg, 16)), 1.0) << "PNG not re-rendered from its SVG";

        const QIcon icon = trayImage(index);
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(iconImage(icon, 16, 1.0), argb(image));
        EXPECT_EQ(iconImage(icon, 32, 1.0), renderSvg(svg, 32));
        EXPECT_EQ(iconImage(icon, 16, 2.0), renderSvg(svg, 32));
    }
}

// The icon blinks by switching images: they must differ visibly.
TEST(TrayImages, TheTwoImagesDiffer)
{
    EXPECT_GT(meanDifference(QImage(QStringLiteral(":/icons/tray0.png")),
                             QImage(QStringLiteral(":/icons/tray1.png"))),
              20.0);
}

TEST(TrayImages, IndexOutOfRangeGivesNullIcon)
{
    EXPECT_TRUE(trayImage(-1).isNull());
    EXPECT_TRUE(trayImage(kTrayImageCount).isNull());
}

} // namespace

// --- drawings read ahead --------------------------------------------------

// The start reads the drawings made beforehand on a thread of its own; every
// icon then shows its own drawing, as if it had read its PNG itself.
TEST(ReadAhead, EveryIconShowsItsOwnDrawing)
{
    std::thread reader(readPrerenderedImages);
    reader.join();
    for (const GlyphInfo &glyph : kGlyphs) {
        SCOPED_TRACE(glyph.name);
        const QString name = QLatin1String(glyph.name);
        EXPECT_EQ(iconImage(glyphIcon(name, glyph.gridSize), glyph.gridSize, 1.0),
                  argb(QImage(QStringLiteral(":/glyphs/1x/%1.png").arg(name))));
    }
    const QIcon application = applicationIcon();
    for (int size : {16, 32, 64, 128}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(iconImage(application, size, 1.0), argb(QImage(QStringLiteral(":/icons/plumora%1.png").arg(size))));
    }
    for (int index = 0; index < kTrayImageCount; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(iconImage(trayImage(index), 16, 1.0), argb(QImage(QStringLiteral(":/icons/tray%1.png").arg(index))));
    }
}
