#include "resources/icons.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

// The one colour in which the glyphs' monochrome parts are drawn in their
// SVG sources; on a dark theme the palette's button text colour takes its
// place.
constexpr char kGlyphInk[] = "#263238";

double luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrastOf(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour of a glyph's one-colour parts: the drawn ink where it stands out
// from the buttons' face, the palette's button text colour where it would not
// (a dark theme).
QRgb glyphInk(const QPalette &palette)
{
    const QColor drawn{QLatin1String(kGlyphInk)};
    if (contrastOf(drawn, palette.color(QPalette::Button)) >= 3.0)
        return drawn.rgba();
    return palette.color(QPalette::ButtonText).rgba();
}

// A drawing of an SVG made beforehand for one pixel size (resources/render.sh),
// a PNG read when that size is first shown.
struct Prerendered
{
    int pixels;
    QString path;
};

QImage readPng(const QString &path)
{
    // Straight to the built-in PNG reader: a reader that detects formats
    // loads every image format plugin first to ask it.
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// The drawings readPrerenderedImages() has read, by path.
struct ReadAhead
{
    QMutex mutex;
    QHash<QString, QImage> images;
};

ReadAhead &readAhead()
{
    static ReadAhead r;
    return r;
}

// A drawing made beforehand: the one read ahead, or else read now.
QImage prerenderedImage(const QString &path)
{
    {
        ReadAhead &r = readAhead();
        const QMutexLocker lock(&r.mutex);
        if (const auto it = r.images.constFind(path); it != r.images.constEnd())
            return *it;
    }
    return readPng(path);
}

QString glyphPngPath(const QString &name)
{
    return QStringLiteral(":/glyphs/1x/%1.png").arg(name);
}

QString trayPngPath(int index)
{
    return QStringLiteral(":/icons/tray%1.png").arg(index);
}

// The window icon's drawings made beforehand: the 32x32 256-colour image and
// the desktop's own renderings of the SVG (data/icons) at the other sizes a
// window's icon is given in.
const std::array<std::pair<int, const char *>, 4> kApplicationPngs{{
    {32, ":/icons/plumora32.png"},
    {16, ":/icons/plumora16.png"},
    {64, ":/icons/plumora64.png"},
    {128, ":/icons/plumora128.png"},
}};

// An icon drawn from an SVG file when a size is first asked for, at exactly
// that pixel size (1x, 2x or a fractional screen ratio alike), and kept for
// the next time. Prerendered images, where given, stand for their own pixel
// size (for a glyph, in its own ink only). Rendering on demand keeps start-up
// free of rendering sizes that are never shown.
class SvgIconEngine final : public QIconEngine
{
public:
    // A glyph (`followsText`) has its one-colour parts drawn in the
    // palette's button text colour, so that it stays legible on a dark theme;
    // its coloured parts keep their colours.
    explicit SvgIconEngine(QString svgPath, QList<Prerendered> prerendered = {}, bool followsText = false)
        : m_path(std::move(svgPath)), m_prerendered(std::move(prerendered)), m_followsText(followsText)
    {
    }

    QIconEngine *clone() const override { return new SvgIconEngine(*this); }
    QString key() const override { return QStringLiteral("PlumoraSvg"); }
    bool isNull() override { return false; }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        return QSize(side, side);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        const int pixels = qMin(size.width(), size.height());
        if (pixels <= 0)
            return {};
        QPixmap pm = rendering(pixels);
        if (mode == QIcon::Normal || mode == QIcon::Active)
            return pm;
        // Disabled and selected looks come from the style, as for any icon.
        QStyleOption option;
        option.palette = QGuiApplication::palette();
        return QApplication::style()->generatedIconPixmap(mode, pm, &option);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = pixmap(rect.size() * ratio, mode, state);
        pm.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, pm);
    }

private:
    QPixmap rendering(int pixels)
    {
        const QRgb ink = m_followsText ? glyphInk(QGuiApplication::palette()) : 0;
        const std::pair<int, QRgb> key{pixels, ink};
        if (const auto it = m_cache.constFind(key); it != m_cache.constEnd())
            return *it;
        QPixmap pm;
        if (!m_followsText || ink == QColor(QLatin1String(kGlyphInk)).rgba())
            for (const Prerendered &made : std::as_const(m_prerendered))
                if (made.pixels == pixels)
                    pm = QPixmap::fromImage(prerenderedImage(made.path));
        if (pm.isNull()) {
            QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QSvgRenderer renderer(svgData(ink));
            QPainter painter(&image);
            renderer.render(&painter);
            painter.end();
            pm = QPixmap::fromImage(std::move(image));
        }
        m_cache.insert(key, pm);
        return pm;
    }

    QByteArray svgData(QRgb ink) const
    {
        QFile file(m_path);
        QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (m_followsText && ink != QColor(QLatin1String(kGlyphInk)).rgba())
            data.replace(kGlyphInk, QColor::fromRgba(ink).name(QColor::HexRgb).toLatin1());
        return data;
    }

    QString m_path;
    QList<Prerendered> m_prerendered;
    bool m_followsText = false;
    QHash<std::pair<int, QRgb>, QPixmap> m_cache;
};

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    return contrastOf(a, b);
}

QColor legibleOn(const QColor &wanted, const QColor &background)
{
    if (contrastRatio(wanted, background) >= 3.0)
        return wanted;
    // Towards white on a dark background, towards black on a light one,
    // until it reads as well as body text.
    const QColor target = luminance(background) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    QColor c = wanted;
    for (int step = 1; step <= 20 && contrastRatio(c, background) < 4.5; ++step) {
        const double t = step / 20.0;
        c = QColor::fromRgbF(float(wanted.redF() + (target.redF() - wanted.redF()) * t),
                             float(wanted.greenF() + (target.greenF() - wanted.greenF()) * t),
                             float(wanted.blueF() + (target.blueF() - wanted.blueF()) * t));
    }
    return c;
}

int glyphGridSize(const QString &name)
{
    for (const GlyphInfo &glyph : kGlyphs)
        if (name == QLatin1String(glyph.name))
            return glyph.gridSize;
    return 0;
}

QIcon glyphIcon(const QString &name, int logicalSize)
{
    const int grid = glyphGridSize(name);
    if (grid == 0 || logicalSize <= 0)
        return {};
    return QIcon(new SvgIconEngine(QStringLiteral(":/glyphs/%1.svg").arg(name),
                                   {{grid, glyphPngPath(name)}}, true));
}

QIcon applicationIcon()
{
    QList<Prerendered> made;
    for (const auto &[pixels, path] : kApplicationPngs)
        made.push_back({pixels, QLatin1String(path)});
    return QIcon(new SvgIconEngine(QStringLiteral(":/icons/plumora.svg"), std::move(made)));
}

QIcon trayImage(int index)
{
    if (index < 0 || index >= kTrayImageCount)
        return {};
    return QIcon(new SvgIconEngine(QStringLiteral(":/icons/tray%1.svg").arg(index), {{16, trayPngPath(index)}}));
}

void readPrerenderedImages()
{
    QStringList paths;
    for (const GlyphInfo &glyph : kGlyphs)
        paths << glyphPngPath(QLatin1String(glyph.name));
    for (const auto &[pixels, path] : kApplicationPngs)
        paths << QLatin1String(path);
    for (int i = 0; i < kTrayImageCount; ++i)
        paths << trayPngPath(i);
    for (const QString &path : std::as_const(paths)) {
        QImage image = readPng(path);
        ReadAhead &r = readAhead();
        const QMutexLocker lock(&r.mutex);
        r.images.insert(path, std::move(image));
    }
}
