#include "resources/icons.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QtGlobal>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

QPixmap render(QSvgRenderer &renderer, int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return QPixmap::fromImage(std::move(image));
}

// Pixel sizes to render a logical size at: 1x, 2x and the screens' ratio
// (which may be fractional, 1.25 or 1.5 on common set-ups).
std::vector<int> pixelSizes(int logicalSize)
{
    std::vector<int> sizes{logicalSize, 2 * logicalSize};
    if (qApp)
        sizes.push_back(qRound(logicalSize * qApp->devicePixelRatio()));
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

void addRenderings(QIcon &icon, const QString &svgPath, std::initializer_list<int> sizes)
{
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid())
        return;
    for (int pixels : sizes)
        icon.addPixmap(render(renderer, pixels));
}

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
    QSvgRenderer renderer(QStringLiteral(":/glyphs/%1.svg").arg(name));
    if (!renderer.isValid())
        return {};
    QIcon icon;
    for (int pixels : pixelSizes(logicalSize))
        icon.addPixmap(render(renderer, pixels));
    return icon;
}

QIcon applicationIcon()
{
    QIcon icon(QStringLiteral(":/icons/plumora32.png"));
    addRenderings(icon, QStringLiteral(":/icons/plumora.svg"), {16, 24, 48, 64, 128, 256});
    return icon;
}

QIcon trayImage(int index)
{
    if (index < 0 || index >= kTrayImageCount)
        return {};
    QIcon icon(QStringLiteral(":/icons/tray%1.png").arg(index));
    addRenderings(icon, QStringLiteral(":/icons/tray%1.svg").arg(index), {20, 22, 24, 32, 48, 64});
    return icon;
}
