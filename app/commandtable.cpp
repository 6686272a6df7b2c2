#include "app/commandtable.h"

namespace commands {
namespace {

using F = TForm1;

const ToolButton kToolButtons[] = {
    // General toolbar
    {&F::SpeedButton16, "SpeedButton16", Bar::General, 1, "開啟新檔", "new", 24, &F::N7Click, false},
    {&F::SpeedButton18, "SpeedButton18", Bar::General, 31, "開啟檔案", "open", 24, &F::SpeedButton18Click, false},
    {&F::SpeedButton49, "SpeedButton49", Bar::General, 61, "儲存檔案", "save", 24, &F::N27Click, false},
    {&F::SpeedButton19, "SpeedButton19", Bar::General, 91, "另存檔案", "saveas", 24, &F::SpeedButton19Click, false},
    {&F::SpeedButton50, "SpeedButton50", Bar::General, 128, "列印", "print", 24, &F::N26Click, false},
    {&F::SpeedButton22, "SpeedButton22", Bar::General, 164, "剪下", "cut", 24, &F::SpeedButton22Click, false},
    {&F::SpeedButton23, "SpeedButton23", Bar::General, 194, "複製", "copy", 24, &F::SpeedButton23Click, false},
    {&F::SpeedButton24, "SpeedButton24", Bar::General, 224, "貼上", "paste", 24, &F::SpeedButton24Click, false},
    {&F::SpeedButton17, "SpeedButton17", Bar::General, 259, "復原", "undo", 24, &F::SpeedButton17Click, false},
    {&F::SpeedButton48, "SpeedButton48", Bar::General, 289, "重做", "redo", 24, &F::SpeedButton48Click, false},
    {&F::SpeedButton21, "SpeedButton21", Bar::General, 325, "網頁預覽", "preview", 24, &F::HTML3Click, false},
    {&F::SpeedButton15, "SpeedButton15", Bar::General, 355, "傳至剪貼簿", "clipboard", 24, &F::SpeedButton15Click, false},
    {&F::SpeedButton20, "SpeedButton20", Bar::General, 595, "說明", "help", 24, &F::SpeedButton20Click, true},
    // ZQM format toolbar
    {&F::SpeedButton1, "SpeedButton1", Bar::Format, 1, "粗體", "bold", 24, &F::SpeedButton1Click, false},
    {&F::SpeedButton2, "SpeedButton2", Bar::Format, 31, "斜體", "italic", 24, &F::SpeedButton2Click, false},
    {&F::SpeedButton3, "SpeedButton3", Bar::Format, 61, "底線", "underline", 24, &F::SpeedButton3Click, false},
    {&F::SpeedButton4, "SpeedButton4", Bar::Format, 91, "刪除線", "strike", 24, &F::SpeedButton4Click, false},
    {&F::SpeedButton5, "SpeedButton5", Bar::Format, 128, "靠左", "left", 24, &F::SpeedButton5Click, false},
    {&F::SpeedButton6, "SpeedButton6", Bar::Format, 158, "置中", "center", 16, &F::SpeedButton6Click, false},
    {&F::SpeedButton7, "SpeedButton7", Bar::Format, 188, "靠右", "right", 24, &F::SpeedButton7Click, false},
    {&F::SpeedButton8, "SpeedButton8", Bar::Format, 223, "加入水平線", "hr", 24, &F::SpeedButton8Click, false},
    {&F::SpeedButton9, "SpeedButton9", Bar::Format, 259, "加入超連結", "link", 24, &F::SpeedButton9Click, false},
    {&F::SpeedButton10, "SpeedButton10", Bar::Format, 289, "加入電子信箱", "email", 16, &F::SpeedButton10Click, false},
    {&F::SpeedButton11, "SpeedButton11", Bar::Format, 319, "加入圖片", "image", 24, &F::SpeedButton11Click, false},
    {&F::SpeedButton12, "SpeedButton12", Bar::Format, 355, "保留文章結構", "code", 24, &F::SpeedButton12Click, false},
    {&F::SpeedButton13, "SpeedButton13", Bar::Format, 385, "引言", "quote", 24, &F::SpeedButton13Click, false},
    {&F::SpeedButton14, "SpeedButton14", Bar::Format, 415, "加入項目", "list", 16, &F::SpeedButton14Click, false},
};

const Separator kSeparators[] = {
    {&F::Bevel11, "Bevel11", Bar::General, 124, 2, false},
    {&F::Bevel12, "Bevel12", Bar::General, 160, 2, false},
    {&F::Bevel2, "Bevel2", Bar::General, 256, 2, false},
    {&F::Bevel1, "Bevel1", Bar::General, 321, 2, false},
    {&F::Bevel3, "Bevel3", Bar::General, 387, 3, false},
    {&F::Bevel9, "Bevel9", Bar::General, 591, 2, true},
    {&F::Bevel10, "Bevel10", Bar::General, 627, 2, true},
    {&F::Bevel4, "Bevel4", Bar::Format, 124, 2, false},
    {&F::Bevel5, "Bevel5", Bar::Format, 220, 2, false},
    {&F::Bevel6, "Bevel6", Bar::Format, 255, 2, false},
    {&F::Bevel7, "Bevel7", Bar::Format, 351, 2, false},
    {&F::Bevel8, "Bevel8", Bar::Format, 447, 2, false},
};

const SymbolButton kSymbols[] = {
    {&F::SpeedButton25, "SpeedButton25", 60, "【】", &F::SpeedButton25Click},
    {&F::SpeedButton26, "SpeedButton26", 85, "「」", &F::SpeedButton26Click},
    {&F::SpeedButton27, "SpeedButton27", 110, "『』", &F::SpeedButton27Click},
    {&F::SpeedButton28, "SpeedButton28", 135, "〈〉", &F::SpeedButton28Click},
    {&F::SpeedButton29, "SpeedButton29", 160, "《》", &F::SpeedButton29Click},
    {&F::SpeedButton30, "SpeedButton30", 185, "〔〕", &F::SpeedButton30Click},
    {&F::SpeedButton31, "SpeedButton31", 210, "｛｝", &F::SpeedButton31Click},
    {&F::SpeedButton32, "SpeedButton32", 235, "( )", &F::SpeedButton32Click},
    {&F::SpeedButton33, "SpeedButton33", 260, "[ ]", &F::SpeedButton33Click},
    {&F::SpeedButton34, "SpeedButton34", 285, "←", &F::SpeedButton34Click},
    {&F::SpeedButton35, "SpeedButton35", 310, "→", &F::SpeedButton35Click},
    {&F::SpeedButton36, "SpeedButton36", 335, "●", &F::SpeedButton36Click},
    {&F::SpeedButton41, "SpeedButton41", 360, "○", &F::SpeedButton41Click},
    {&F::SpeedButton37, "SpeedButton37", 385, "★", &F::SpeedButton37Click},
    {&F::SpeedButton38, "SpeedButton38", 410, "☆", &F::SpeedButton38Click},
    {&F::SpeedButton39, "SpeedButton39", 435, "■", &F::SpeedButton39Click},
    {&F::SpeedButton40, "SpeedButton40", 460, "□", &F::SpeedButton40Click},
    {&F::SpeedButton42, "SpeedButton42", 485, "，", &F::SpeedButton42Click},
    {&F::SpeedButton43, "SpeedButton43", 510, "。", &F::SpeedButton43Click},
    {&F::SpeedButton44, "SpeedButton44", 535, "\xEF\xB9\x96", &F::SpeedButton44Click}, // U+FE56
    {&F::SpeedButton45, "SpeedButton45", 560, "※", &F::SpeedButton45Click},
    {&F::SpeedButton46, "SpeedButton46", 585, "\xEF\xBC\xA0", &F::SpeedButton46Click}, // U+FF20
};

#define BAR(m, n, c) {nullptr, &F::m, n, c, nullptr, None, nullptr}
#define ITEM(m, c, k, fl, h) {&F::m, nullptr, #m, c, k, fl, h}
#define SEP(m) {&F::m, nullptr, #m, "-", nullptr, None, nullptr}

const MenuItem kMainMenu[] = {
    BAR(N1, "N1", "檔案(&F)"),
    ITEM(N7, "開啟新檔", "Ctrl+N", None, &F::N7Click),
    ITEM(N9, "開啟舊檔...", "Ctrl+O", None, &F::SpeedButton18Click),
    ITEM(N27, "儲存檔案", "Ctrl+S", None, &F::N27Click),
    ITEM(N11, "另存檔案(&A)...", "F2", None, &F::SpeedButton19Click),
    SEP(N12),
    ITEM(HTML3, "網頁預覽", "F11", None, &F::HTML3Click),
    ITEM(N5, "傳至剪貼簿", "F12", None, &F::SpeedButton15Click),
    SEP(N25),
    ITEM(N26, "列印", "Ctrl+P", None, &F::N26Click),
    SEP(N14),
    ITEM(N15, "關閉程式(&X)", nullptr, None, &F::N15Click),
    BAR(N2, "N2", "編輯(&E)"),
    ITEM(N16, "復    原", "Ctrl+Z", None, &F::SpeedButton17Click),
    ITEM(N23, "重    做", "Ctrl+Y", None, &F::SpeedButton48Click),
    SEP(N17),
    ITEM(N18, "剪    下", "Ctrl+X", None, &F::SpeedButton22Click),
    ITEM(N19, "複    製", "Ctrl+C", None, &F::SpeedButton23Click),
    ITEM(N20, "貼    上", "Ctrl+V", None, &F::SpeedButton24Click),
    SEP(N21),
    ITEM(N37, "清除內容", "Ctrl+Del", None, &F::SpeedButton16Click),
    SEP(N10),
    ITEM(N22, "全    選", "Ctrl+A", None, &F::N22Click),
    BAR(N3, "N3", "檢視(&V)"),
    ITEM(N24, "一般工具列", nullptr, AutoCheck | Checked, &F::N24Click),
    ITEM(N39, "符號表工具列", nullptr, AutoCheck | Checked, &F::N39Click),
    ITEM(ZQM1, "ZQM格式工具列", nullptr, AutoCheck | Checked, &F::ZQM1Click),
    ITEM(ZQM2, "ZQM字型工具列", nullptr, AutoCheck | Checked, &F::ZQM2Click),
    SEP(N40),
    ITEM(N42, "隱藏主視窗", "F9", AutoCheck | Checked, &F::N42Click),
    BAR(N28, "N28", "尋找(&S)"),
    ITEM(N29, "尋找(&F)", "Ctrl+F", None, &F::N29Click),
    ITEM(N30, "取代(&R)", "Ctrl+R", None, &F::N30Click),
    BAR(N53, "N53", "格式(&O)"),
    ITEM(N31, "設定編輯區字型", "F10", None, &F::N31Click),
    SEP(N13),
    ITEM(W1, "自動換行(&W)", nullptr, AutoCheck, &F::W1Click),
    BAR(N4, "N4", "文章格式(&K)"),
    ITEM(N33, "[自    訂]", nullptr, None, &F::N33Click),
    ITEM(N34, "[發    問]", nullptr, None, &F::N34Click),
    ITEM(N36, "[範    例]", nullptr, None, &F::N36Click),
    ITEM(N35, "[轉    貼]", nullptr, None, &F::N35Click),
    ITEM(N41, "[電子報]", nullptr, None, &F::N41Click),
    SEP(N32),
    ITEM(N38, "發表時間", "F5", None, &F::N38Click),
    BAR(N43, "N43", "轉換(&T)"),
    ITEM(XTHTML1, "(ZQM)->(HTML)", nullptr, None, &F::XTHTML1Click),
    BAR(N6, "N6", "說明(&H)"),
    ITEM(N8, "關於...(&A)", nullptr, None, &F::SpeedButton20Click),
};

const MenuItem kPopupMenu[] = {
    ITEM(N44, "復        原(&U)", nullptr, None, &F::SpeedButton17Click),
    SEP(N45),
    ITEM(N46, "剪        下(&T)", nullptr, None, &F::SpeedButton22Click),
    ITEM(N47, "複        製(&C)", nullptr, None, &F::SpeedButton23Click),
    ITEM(N48, "貼        上(&P)", nullptr, None, &F::SpeedButton24Click),
    SEP(N49),
    ITEM(N51, "清空內容(&D)", nullptr, None, &F::SpeedButton16Click),
    SEP(N50),
    ITEM(N52, "全        選(&A)", nullptr, None, &F::N22Click),
};

#undef BAR
#undef ITEM
#undef SEP

const char *const kFontNames[] = {"Andale Mono", "Arial", "Arial Black", "Book Antiqua", "Century Gothic",
                                  "Comic Sans MS", "Courier New", "Georgia", "Impact", "Lucida Console",
                                  "Script MT Bold", "Stencil", "Tahoma", "Times New Roman", "Trebuchet MS",
                                  "Verdana"};
const char *const kFontSizes[] = {"1", "2", "3", "4", "5", "6"};
const char *const kColourNames[] = {"black", "red",  "yellow", "pink", "green", "orange", "purple",
                                    "blue",  "beige", "brown", "teal", "navy",  "maroon", "limegreen"};

} // namespace

std::span<const ToolButton> toolButtons() { return kToolButtons; }
std::span<const Separator> separators() { return kSeparators; }
std::span<const SymbolButton> symbolButtons() { return kSymbols; }
std::span<const MenuItem> mainMenu() { return kMainMenu; }
std::span<const MenuItem> popupMenu() { return kPopupMenu; }
std::span<const char *const> fontNames() { return kFontNames; }
std::span<const char *const> fontSizes() { return kFontSizes; }
std::span<const char *const> colourNames() { return kColourNames; }

} // namespace commands
