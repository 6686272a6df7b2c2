// The main window's command tables, one per family of controls: the two
// toolbars, the font toolbar's combo boxes, the symbol bar, the main menu and
// the editor's popup menu. A row holds the control, its place, its caption or
// hint, what it writes into the editor area (for the markup commands) and its
// TForm1 handler. The window is built from these rows and each row binds its
// control to its handler in one place; a markup handler writes what its row
// names, found with writtenBy().
#pragma once

#include "app/tform1.h"
#include "markup/commands.h"

#include <QRect>
#include <span>

namespace commands {

using Handler = void (TForm1::*)(QObject *);

// A toolbar control, left to right: a button (with its hint and glyph) or a
// separator.
struct BarItem
{
    TSpeedButton *TForm1::*button; // null for a separator
    TBevel *TForm1::*bevel;        // null for a button
    const char *name;
    int left;
    int top;
    const char *hint;  // UTF-8
    const char *glyph; // :/glyphs/<glyph>.svg
    int glyphSize;
    markup::Command markup::Tags::*writes; // null outside the format toolbar
    Handler handler;
    bool rightAnchored; // keeps its distance from the bar's right end
};

// A combo box of the font toolbar.
struct ComboBoxRow
{
    TComboBox *TForm1::*member;
    const char *name;
    QRect geometry;
    int fontPixels; // 0: the window's font
    std::span<const char *const> items;
    const char *initial;
    markup::ComboTag tag;
    Handler handler;
};

struct SymbolButton
{
    TSpeedButton *TForm1::*member;
    const char *name;
    int left;
    const char *caption; // UTF-8
    markup::Command markup::Symbols::*writes;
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
    markup::Command markup::Skeletons::*writes; // the post-format menu's skeletons only
    Handler handler;
};

std::span<const BarItem> generalToolbar();
std::span<const BarItem> formatToolbar();
std::span<const ComboBoxRow> fontToolbar();
std::span<const SymbolButton> symbolBar();
std::span<const MenuItem> mainMenu();
std::span<const MenuItem> popupMenu();

// What the markup handler `handler` writes: the command of its row. Throws
// std::out_of_range for a handler that writes nothing.
const markup::Command &writtenBy(Handler handler);
// The combo box row whose change handler is `handler`.
const ComboBoxRow &comboBoxOf(Handler handler);

} // namespace commands
