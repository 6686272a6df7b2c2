#include "resources/icons.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <utility>

namespace {

// An icon drawn from an SVG file when a size is first asked for, at exactly
// that pixel size (1x, 2x or a fractional screen ratio alike), and kept for
// the next time. Fixed images, where given, stand for their own pixel size.
// Rendering on demand keeps start-up free of rendering sizes that are never
// shown.
class SvgIconEngine final : public QIconEngine
{
public:
    explicit SvgIconEngine(QString svgPath, QList<QImage> fixed = {})
        : m_path(std::move(svgPath)), m_fixed(std::move(fixed))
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
        if (const auto it = m_cache.constFind(pixels); it != m_cache.constEnd())
            return *it;
        QPixmap pm;
        for (const QImage &image : std::as_const(m_fixed))
            if (image.width() == pixels && image.height() == pixels)
                pm = QPixmap::fromImage(image);
        if (pm.isNull()) {
            QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QSvgRenderer renderer(m_path);
            QPainter painter(&image);
            renderer.render(&painter);
            painter.end();
            pm = QPixmap::fromImage(std::move(image));
        }
        m_cache.insert(pixels, pm);
        return pm;
    }

    QString m_path;
    QList<QImage> m_fixed;
    QHash<int, QPixmap> m_cache;
};

} // namespace

int glyphGridSize(const QString &name)
{
    for (const GlyphInfo &glyph : kGlyphs)
        if (name == QLatin1String(glyph.name))
            return glyph.gridSize;
    return 0;
}

QIcon glyphIcon(const QString &name, int logicalSize)
{
    if (glyphGridSize(name) == 0 || logicalSize <= 0)
        return {};
    return QIcon(new SvgIconEngine(QStringLiteral(":/glyphs/%1.svg").arg(name)));
}

QIcon applicationIcon()
{
    return QIcon(new SvgIconEngine(QStringLiteral(":/icons/plumora.svg"),
                                   {QImage(QStringLiteral(":/icons/plumora32.png"), "PNG")}));
}

QIcon trayImage(int index)
{
    if (index < 0 || index >= kTrayImageCount)
        return {};
    return QIcon(new SvgIconEngine(QStringLiteral(":/icons/tray%1.svg").arg(index),
                                   {QImage(QStringLiteral(":/icons/tray%1.png").arg(index), "PNG")}));
}
