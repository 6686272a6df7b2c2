/*
 * Ties the window's controls to TForm1 handlers in constant rows of member pointers, so no row
 * refers to a particular window: a form object has to be supplied to reach a control. Macros fill
 * the rows and, for markup controls, derive the handler from the control's name. Other code reads
 * the tables as spans, while writtenBy() and comboBoxOf() go the other way, from a handler back to
 * its row. Both take the first match, so a handler that writes markup must belong to one writing
 * row.
 */
#include "app/commandtable.h"

#include <stdexcept>

namespace commands {
namespace {

using F = TForm1;

// Name, left edge, top 1, hint, glyph and its size, handler.
#define BUTTON(m, left, hint, glyph, size, h) \
    {&F::m, nullptr, #m, left, 1, hint, glyph, size, nullptr, &F::h, false}
#define BUTTON_RIGHT(m, left, hint, glyph, size, h) \
    {&F::m, nullptr, #m, left, 1, hint, glyph, size, nullptr, &F::h, true}
// A format toolbar button writes a ZQM tag; its handler is named after it.
#define TAG_BUTTON(m, left, hint, glyph, size, tag) \
    {&F::m, nullptr, #m, left, 1, hint, glyph, size, &markup::Tags::tag, &F::m##Click, false}
// Takes a top of its own, where the button macros fix it at 1: Bevel3 sits at 3, the other
// separators at 2. Handler and writes stay null, so writtenBy() passes over these rows.
#define SEPARATOR(m, left, top) {nullptr, &F::m, #m, left, top, nullptr, nullptr, 0, nullptr, nullptr, false}
#define SEPARATOR_RIGHT(m, left, top) {nullptr, &F::m, #m, left, top, nullptr, nullptr, 0, nullptr, nullptr, true}

// Handlers are spelled out because a button and its handler need not share a number: SpeedButton16
// runs N7Click, while SpeedButton16Click clears the text and is used by the menus. Left edges are
// absolute, 30 apart within a group, so a button put in the middle means moving those after it.
const BarItem kGeneralToolbar[] = {
    BUTTON(SpeedButton16, 1, "開啟新檔", "new", 24, N7Click),
    BUTTON(SpeedButton18, 31, "開啟檔案", "open", 24, SpeedButton18Click),
    BUTTON(SpeedButton49, 61, "儲存檔案", "save", 24, N27Click),
    BUTTON(SpeedButton19, 91, "另存檔案", "saveas", 24, SpeedButton19Click),
    SEPARATOR(Bevel11, 124, 2),
    BUTTON(SpeedButton50, 128, "列印", "print", 24, N26Click),
    SEPARATOR(Bevel12, 160, 2),
    BUTTON(SpeedButton22, 164, "剪下", "cut", 24, SpeedButton22Click),
    BUTTON(SpeedButton23, 194, "複製", "copy", 24, SpeedButton23Click),
    BUTTON(SpeedButton24, 224, "貼上", "paste", 24, SpeedButton24Click),
    SEPARATOR(Bevel2, 256, 2),
    BUTTON(SpeedButton17, 259, "復原", "undo", 24, SpeedButton17Click),
    BUTTON(SpeedButton48, 289, "重做", "redo", 24, SpeedButton48Click),
    SEPARATOR(Bevel1, 321, 2),
    BUTTON(SpeedButton21, 325, "網頁預覽", "preview", 24, HTML3Click),
    BUTTON(SpeedButton15, 355, "傳至剪貼簿", "clipboard", 24, SpeedButton15Click),
    SEPARATOR(Bevel3, 387, 3),
    SEPARATOR_RIGHT(Bevel9, 591, 2),
    BUTTON_RIGHT(SpeedButton20, 595, "說明", "help", 24, SpeedButton20Click),
    SEPARATOR_RIGHT(Bevel10, 627, 2),
};

// A row compiles only if TForm1 has the handler named after the button, as SpeedButton1Click for
// SpeedButton1. The Tags member is what the press writes: SpeedButton6Click leads to
// markup::tags().centre.
const BarItem kFormatToolbar[] = {
    TAG_BUTTON(SpeedButton1, 1, "粗體", "bold", 24, bold),
    TAG_BUTTON(SpeedButton2, 31, "斜體", "italic", 24, italic),
    TAG_BUTTON(SpeedButton3, 61, "底線", "underline", 24, underline),
    TAG_BUTTON(SpeedButton4, 91, "刪除線", "strike", 24, strikeThrough),
    SEPARATOR(Bevel4, 124, 2),
    TAG_BUTTON(SpeedButton5, 128, "靠左", "left", 24, alignLeft),
    TAG_BUTTON(SpeedButton6, 158, "置中", "center", 16, centre),
    TAG_BUTTON(SpeedButton7, 188, "靠右", "right", 24, alignRight),
    SEPARATOR(Bevel5, 220, 2),
    TAG_BUTTON(SpeedButton8, 223, "加入水平線", "hr", 24, horizontalRule),
    SEPARATOR(Bevel6, 255, 2),
    TAG_BUTTON(SpeedButton9, 259, "加入超連結", "link", 24, hyperlink),
    TAG_BUTTON(SpeedButton10, 289, "加入電子信箱", "email", 16, emailLink),
    TAG_BUTTON(SpeedButton11, 319, "加入圖片", "image", 24, image),
    SEPARATOR(Bevel7, 351, 2),
    TAG_BUTTON(SpeedButton12, 355, "保留文章結構", "code", 24, keepLayout),
    TAG_BUTTON(SpeedButton13, 385, "引言", "quote", 24, quotation),
    TAG_BUTTON(SpeedButton14, 415, "加入項目", "list", 16, list),
    SEPARATOR(Bevel8, 447, 2),
};

#undef BUTTON
#undef BUTTON_RIGHT
#undef TAG_BUTTON
#undef SEPARATOR
#undef SEPARATOR_RIGHT

// Order matters for typing, since TComboBox completes to the first item that begins with the text:
// "ar" gives Arial because it stands before Arial Black.
const char *const kFontNames[] = {"Andale Mono", "Arial", "Arial Black", "Book Antiqua", "Century Gothic",
                                  "Comic Sans MS", "Courier New", "Georgia", "Impact", "Lucida Console",
                                  "Script MT Bold", "Stencil", "Tahoma", "Times New Roman", "Trebuchet MS",
                                  "Verdana"};
const char *const kFontSizes[] = {"1", "2", "3", "4", "5", "6"};
// Completion follows this order too: "bl" becomes black, and only "blu" reaches blue.
const char *const kColourNames[] = {"black", "red",  "yellow", "pink", "green", "orange", "purple",
                                    "blue",  "beige", "brown", "teal", "navy",  "maroon", "limegreen"};

// Name, geometry, font size in pixels (0: the window's), items, initial text,
// the tags it writes; its change handler is named after it.
#define COMBO_BOX(m, geometry, pixels, items, initial, tag) \
    {&F::m, #m, QRect geometry, pixels, items, initial, markup::ComboTag::tag, &F::m##Change}

// The geometry argument keeps its parentheses, so QRect (2, 5, 135, 21) expands to a constructor
// call. The third box is 23 high instead of 21 and starts one pixel higher, which keeps all three
// on one centre line (4 + 11.5 = 5 + 10.5).
const ComboBoxRow kFontToolbar[] = {
    COMBO_BOX(ComboBox1, (2, 5, 135, 21), 0, kFontNames, "Arial", Font),
    COMBO_BOX(ComboBox2, (139, 5, 64, 21), 0, kFontSizes, "1", Size),
    COMBO_BOX(ComboBox3, (206, 4, 118, 23), 15, kColourNames, "black", Colour),
};

#undef COMBO_BOX

// Name, left edge, caption, what it writes; its handler is named after it.
#define SYMBOL(m, left, caption, symbol) {&F::m, #m, left, caption, &markup::Symbols::symbol, &F::m##Click}

// Rows follow the left edge, 25 apart, not the button number: SpeedButton41 stands between 36 and
// 37. The screen reader descriptions in form1_desktop.cpp look buttons up by these names, so a new
// or renamed button needs its entry there as well.
const SymbolButton kSymbolBar[] = {
    SYMBOL(SpeedButton25, 60, "【】", lenticularBrackets),
    SYMBOL(SpeedButton26, 85, "「」", cornerBrackets),
    SYMBOL(SpeedButton27, 110, "『』", whiteCornerBrackets),
    SYMBOL(SpeedButton28, 135, "〈〉", angleBrackets),
    SYMBOL(SpeedButton29, 160, "《》", doubleAngleBrackets),
    SYMBOL(SpeedButton30, 185, "〔〕", tortoiseShellBrackets),
    SYMBOL(SpeedButton31, 210, "｛｝", curlyBrackets),
    SYMBOL(SpeedButton32, 235, "( )", parentheses),
    SYMBOL(SpeedButton33, 260, "[ ]", squareBrackets),
    SYMBOL(SpeedButton34, 285, "←", leftArrow),
    SYMBOL(SpeedButton35, 310, "→", rightArrow),
    SYMBOL(SpeedButton36, 335, "●", blackCircle),
    SYMBOL(SpeedButton41, 360, "○", whiteCircle),
    SYMBOL(SpeedButton37, 385, "★", blackStar),
    SYMBOL(SpeedButton38, 410, "☆", whiteStar),
    SYMBOL(SpeedButton39, 435, "■", blackSquare),
    SYMBOL(SpeedButton40, 460, "□", whiteSquare),
    SYMBOL(SpeedButton42, 485, "，", comma),
    SYMBOL(SpeedButton43, 510, "。", fullStop),
    SYMBOL(SpeedButton44, 535, "\xEF\xB9\x96", smallQuestionMark), // U+FE56
    SYMBOL(SpeedButton45, 560, "※", referenceMark),
    SYMBOL(SpeedButton46, 585, "\xEF\xBC\xA0", atSign), // U+FF20
};

#undef SYMBOL

// Name, caption, shortcut, flags, handler.
#define BAR(m, c) {nullptr, &F::m, #m, c, nullptr, None, nullptr, nullptr}
#define ITEM(m, c, k, fl, h) {&F::m, nullptr, #m, c, k, fl, nullptr, &F::h}
// A separator still has its own QAction member; the "-" caption is what marks it.
#define SEP(m) {&F::m, nullptr, #m, "-", nullptr, None, nullptr, nullptr}
// A post-format item appends a skeleton; its handler is named after it.
#define SKELETON(m, c, skeleton) {&F::m, nullptr, #m, c, nullptr, None, &markup::Skeletons::skeleton, &F::m##Click}

// The list is flat: a BAR row opens a menu and the rows up to the next BAR belong to it, so moving
// a row can move it to another menu. The bar toggles start Checked because their handlers invert
// the panel's visibility without reading the tick; the two agree only if they start out alike. W1
// starts unticked, and its handler does read the tick.
const MenuItem kMainMenu[] = {
    BAR(N1, "檔案(&F)"),
    ITEM(N7, "開啟新檔", "Ctrl+N", None, N7Click),
    ITEM(N9, "開啟舊檔...", "Ctrl+O", None, SpeedButton18Click),
    ITEM(N27, "儲存檔案", "Ctrl+S", None, N27Click),
    ITEM(N11, "另存檔案(&A)...", "F2", None, SpeedButton19Click),
    SEP(N12),
    ITEM(HTML3, "網頁預覽", "F11", None, HTML3Click),
    ITEM(N5, "傳至剪貼簿", "F12", None, SpeedButton15Click),
    SEP(N25),
    ITEM(N26, "列印", "Ctrl+P", None, N26Click),
    SEP(N14),
    ITEM(N15, "關閉程式(&X)", nullptr, None, N15Click),
    BAR(N2, "編輯(&E)"),
    ITEM(N16, "復    原", "Ctrl+Z", None, SpeedButton17Click),
    ITEM(N23, "重    做", "Ctrl+Y", None, SpeedButton48Click),
    SEP(N17),
    ITEM(N18, "剪    下", "Ctrl+X", None, SpeedButton22Click),
    ITEM(N19, "複    製", "Ctrl+C", None, SpeedButton23Click),
    ITEM(N20, "貼    上", "Ctrl+V", None, SpeedButton24Click),
    SEP(N21),
    ITEM(N37, "清除內容", "Ctrl+Del", None, SpeedButton16Click),
    SEP(N10),
    ITEM(N22, "全    選", "Ctrl+A", None, N22Click),
    BAR(N3, "檢視(&V)"),
    ITEM(N24, "一般工具列", nullptr, AutoCheck | Checked, N24Click),
    ITEM(N39, "符號表工具列", nullptr, AutoCheck | Checked, N39Click),
    ITEM(ZQM1, "ZQM格式工具列", nullptr, AutoCheck | Checked, ZQM1Click),
    ITEM(ZQM2, "ZQM字型工具列", nullptr, AutoCheck | Checked, ZQM2Click),
    SEP(N40),
    ITEM(N42, "隱藏主視窗", "F9", AutoCheck | Checked, N42Click),
    BAR(N28, "尋找(&S)"),
    ITEM(N29, "尋找(&F)", "Ctrl+F", None, N29Click),
    ITEM(N30, "取代(&R)", "Ctrl+R", None, N30Click),
    BAR(N53, "格式(&O)"),
    ITEM(N31, "設定編輯區字型", "F10", None, N31Click),
    SEP(N13),
    ITEM(W1, "自動換行(&W)", nullptr, AutoCheck, W1Click),
    BAR(N4, "文章格式(&K)"),
    SKELETON(N33, "[自    訂]", custom),
    SKELETON(N34, "[發    問]", question),
    SKELETON(N36, "[範    例]", example),
    SKELETON(N35, "[轉    貼]", repost),
    SKELETON(N41, "[電子報]", newsletter),
    SEP(N32),
    ITEM(N38, "發表時間", "F5", None, N38Click),
    BAR(N43, "轉換(&T)"),
    ITEM(XTHTML1, "(ZQM)->(HTML)", nullptr, None, XTHTML1Click),
    BAR(N6, "說明(&H)"),
    ITEM(N8, "關於...(&A)", nullptr, None, SpeedButton20Click),
};

// Repeats commands of the main menu through the same handlers. The shortcuts stay in kMainMenu
// alone: Qt treats a key shared by two active actions as ambiguous and triggers neither.
const MenuItem kPopupMenu[] = {
    ITEM(N44, "復        原(&U)", nullptr, None, SpeedButton17Click),
    SEP(N45),
    ITEM(N46, "剪        下(&T)", nullptr, None, SpeedButton22Click),
    ITEM(N47, "複        製(&C)", nullptr, None, SpeedButton23Click),
    ITEM(N48, "貼        上(&P)", nullptr, None, SpeedButton24Click),
    SEP(N49),
    ITEM(N51, "清空內容(&D)", nullptr, None, SpeedButton16Click),
    SEP(N50),
    ITEM(N52, "全        選(&A)", nullptr, None, N22Click),
};

#undef BAR
#undef ITEM
#undef SEP
#undef SKELETON

} // namespace

// The spans take their length from the arrays, so a new row needs no count changed, and they stay
// valid for the whole run because the arrays are static.
std::span<const BarItem> generalToolbar() { return kGeneralToolbar; }
std::span<const BarItem> formatToolbar() { return kFormatToolbar; }
std::span<const ComboBoxRow> fontToolbar() { return kFontToolbar; }
std::span<const SymbolButton> symbolBar() { return kSymbolBar; }
std::span<const MenuItem> mainMenu() { return kMainMenu; }
std::span<const MenuItem> popupMenu() { return kPopupMenu; }

// Searches the tables that can write markup; the general toolbar and popup menu are left out, as
// their rows have no writes. The result refers into the object that markup::tags() or its siblings
// return, without a copy.
const markup::Command &writtenBy(Handler handler)
{
    for (const BarItem &row : kFormatToolbar)
        if (row.handler == handler && row.writes)
            return markup::tags().*row.writes;
    // No test of writes is needed here, since SYMBOL always fills it.
    for (const SymbolButton &row : kSymbolBar)
        if (row.handler == handler)
            return markup::symbols().*row.writes;
    // Here a handler can match a row that writes nothing: N7Click finds N7, fails the second test
    // and ends in the throw. N33Click passes both and gives the custom skeleton.
    for (const MenuItem &row : kMainMenu)
        if (row.handler == handler && row.writes)
            return markup::skeletons().*row.writes;
    // A null handler ends here too: the separators and menu titles it equals have null writes.
    throw std::out_of_range("no markup command is bound to this handler");
}

// Gives the whole row, not just the tag, so the caller also gets the member pointer to the box:
// ComboBox2Change yields ComboBox2 and ComboTag::Size.
const ComboBoxRow &comboBoxOf(Handler handler)
{
    for (const ComboBoxRow &row : kFontToolbar)
        if (row.handler == handler)
            return row;
    throw std::out_of_range("no combo box is bound to this handler");
}

} // namespace commands
