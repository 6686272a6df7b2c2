// The main window's fixed tables: every button, separator, symbol, menu item
// and popup item with its place, caption or hint, shortcut and handler. The
// window is built from these rows, and each row binds its control to its
// TForm1 handler in one place.
#pragma once

#include "app/tform1.h"

#include <span>

namespace commands {

using Handler = void (TForm1::*)(QObject *);

enum class Bar { General, Format };

struct ToolButton
{
    TSpeedButton *TForm1::*member;
    const char *name;
    Bar bar;
    int left;
    const char *hint;  // UTF-8
    const char *glyph; // :/glyphs/<glyph>.svg
    int glyphSize;
    Handler handler;
    bool rightAnchored;
};

struct Separator
{
    TBevel *TForm1::*member;
    const char *name;
    Bar bar;
    int left;
    int top;
    bool rightAnchored;
};

struct SymbolButton
{
    TSpeedButton *TForm1::*member;
    const char *name;
    int left;
    const char *caption; // UTF-8
    Handler handler;
};

enum MenuFlag : unsigned { None = 0, AutoCheck = 1, Checked = 2 };

// A menu of the menu bar followed by its items, or a popup menu's items.
struct MenuItem
{
    QAction *TForm1::*member; // null for a menu-bar menu
    QMenu *TForm1::*menu;     // set for a menu-bar menu only
    const char *name;
    const char *caption; // UTF-8; "-" is a separator
    const char *shortcut;
    unsigned flags;
    Handler handler;
};

std::span<const ToolButton> toolButtons();
std::span<const Separator> separators();
std::span<const SymbolButton> symbolButtons();
std::span<const MenuItem> mainMenu();
std::span<const MenuItem> popupMenu();

// Items of the three combo boxes of the font toolbar.
std::span<const char *const> fontNames();
std::span<const char *const> fontSizes();
std::span<const char *const> colourNames();

} // namespace commands
