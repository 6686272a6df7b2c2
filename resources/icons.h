// The program's artwork, compiled in from resources.qrc: the toolbar glyphs
// (:/glyphs/<name>.svg), the application icon and the tray icon's two images.
//
// Glyphs are SVG and are rendered when a size is first shown, at exactly the
// pixels it needs, so toolbar buttons stay sharp on high-DPI screens; their
// size at 1x comes drawn beforehand (:/glyphs/1x/<name>.png, resources/render.sh),
// so that a start on an ordinary screen draws no SVG.
#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include <array>

struct GlyphInfo
{
    const char *name; // file stem under :/glyphs/
    int gridSize;     // the square it is drawn on, in logical pixels
};

// Every glyph, in toolbar order, with the command each one shows.
inline constexpr std::array<GlyphInfo, 28> kGlyphs{{
    // General toolbar
    {"new", 24},       // 開啟新檔
    {"open", 24},      // 開啟檔案
    {"save", 24},      // 儲存檔案
    {"saveas", 24},    // 另存檔案
    {"print", 24},     // 列印
    {"cut", 24},       // 剪下
    {"copy", 24},      // 複製
    {"paste", 24},     // 貼上
    {"undo", 24},      // 復原
    {"redo", 24},      // 重做
    {"preview", 24},   // 網頁預覽
    {"clipboard", 24}, // 傳至剪貼簿
    {"help", 24},      // 說明
    // ZQM format toolbar
    {"bold", 24},      // 粗體
    {"italic", 24},    // 斜體
    {"underline", 24}, // 底線
    {"strike", 24},    // 刪除線
    {"left", 24},      // 靠左
    {"center", 16},    // 置中
    {"right", 24},     // 靠右
    {"hr", 24},        // 加入水平線
    {"link", 24},      // 加入超連結
    {"email", 16},     // 加入電子信箱
    {"image", 24},     // 加入圖片
    {"code", 24},      // 保留文章結構
    {"quote", 24},     // 引言
    {"list", 16},      // 加入項目
    // Symbol bar: the "加入" button
    {"add", 16},
}};

inline constexpr int kTrayImageCount = 2;

// The grid size of glyph `name` (24 or 16), or 0 for a name not in kGlyphs.
int glyphGridSize(const QString &name);

// Glyph `name` as a square icon, rendered from its SVG at whatever pixel
// size it is shown at (1x, 2x, a fractional screen ratio); the drawing is
// scaled to fill the square. Its one-colour parts keep their dark ink where
// it stands out from the application palette's button face and take the
// palette's button text colour where it does not (a dark theme); its
// coloured parts keep their colours. At its grid size in its own ink it is
// the PNG drawn beforehand. Null for an unknown name or a size below 1.
QIcon glyphIcon(const QString &name, int logicalSize);

// The application icon: the 32x32 256-colour image, the desktop's renderings
// of the SVG at 16, 64 and 128 (the other sizes of a window's icon), and
// renderings of the SVG at every other size.
QIcon applicationIcon();

// Tray image `index` (0: the globe on its stand, 1: the stand with a dome;
// the tray icon blinks by switching between them): the 16x16 image with its
// transparency, and renderings of the SVG at every other size.
// Null for an index outside 0 .. kTrayImageCount - 1.
QIcon trayImage(int index);

// Reads every drawing made beforehand (the glyphs at 1x, the window icon's
// and the tray's images) into memory, where the icons take them from when
// first shown instead of reading their PNG then. From any thread once the
// application object exists; an icon shown before this is done reads its
// own PNG.
void readPrerenderedImages();

// The contrast ratio of two colours by their relative luminance, from 1
// (the same) to 21 (black on white).
double contrastRatio(const QColor &a, const QColor &b);

// `wanted` where it stands out from `background` (a ratio of 3 or more);
// otherwise `wanted` brought towards white (on a dark background) or black
// until it reads as well as body text.
QColor legibleOn(const QColor &wanted, const QColor &background);
