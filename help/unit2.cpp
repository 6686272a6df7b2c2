/*
 * Builds the help window in its constructor and handles showing it. The fixed texts are joined
 * into single strings and put into labels, each inside a group box on one of three tab pages, all
 * at fixed pixel positions. Small helpers give every part its grey background, font and colour.
 * After construction only visibility changes: showHelp() goes through show() into the setVisible()
 * override, which centres the window the first time and leaves its position alone from then on.
 */
#include "help/unit2.h"

#include "ui/fonts.h"
#include "ui/placement.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QIconEngine>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>

#include <span>

namespace {

// Leading blanks are part of the layout and count.
constexpr const char *kVersionNotes[] = {
    "■說明：",
    "",
    "    ●3.0版：",
    "",
    "      >為「苔燈論壇系統」的各討論版提供",
    "",
    "       「ZQM語法」編輯方式。",
    "",
    "      >適合在「梅霧坡論壇」發表文章。",
    "",
    "      >適合在「苔石港討論區」發表文章。",
    "",
    "    ●編修後，按「複製」按鈕，就幫你傳至剪貼簿。",
    "",
    "    ●本版額外提供「ZQM語法」轉譯「HTML語法」功能。",
};

constexpr const char *kUsageTips[] = {
    "使用技巧：",
    "",
    "一、一般操作技巧：",
    "  1.先打入內容文字。",
    "  2.選擇你要變更的文字。",
    "  3.選取[B]按鈕。",
    "  4.檔案選單-->網頁預覽。",
    "   ",
    "二、超連結、電子信箱、圖片、項目列： ",
    "    直接加入，不用選擇文字，填入相關文字即可。",
    "",
    "三、符號表中「刮號」與第一項操作相同，",
    "    亦可直接加入編輯區中。",
    "",
    "四、ZQM字型工具列操作方式：與第一項相同。",
};

constexpr const char *kCaution[] = {
    "使用注意事項： ",
    "",
    "若要轉成HTML，記得不要改「ZQM字型工具列」",
    "跑出來的文字，因為每組前後都要空一格。",
    "",
    "例如：",
    "",
    "正確空格(表示空格： _ ) ：",
    "",
    "_[font=Arial]ZQM字型工具列[/font=Arial]_",
    "",
    "錯誤：",
    "",
    " [font=Arial]ZQM字型工具列[/font=Arial]",
};

const QColor kGrey(128, 128, 128);
const QColor kSilver(192, 192, 192);
const QColor kYellow(255, 255, 0);
const QColor kWhite(255, 255, 255);

// Tabs drawn as push buttons; the selected one stays pressed in.
constexpr char kButtonTabs[] = R"(
QTabBar::tab {
    color: palette(button-text);
    background: palette(button);
    border: 2px outset palette(button);
    padding: 2px 8px;
    margin: 2px 2px 1px 0px;
}
QTabBar::tab:first { margin-left: 2px; }
QTabBar::tab:selected {
    border-style: inset;
    background: palette(midlight);
}
)";

// The break goes between lines only, so none follows the last one; an empty string in the table
// becomes a blank line.
QString joinLines(std::span<const char *const> lines)
{
    QStringList out;
    for (const char *line : lines)
        out << QString::fromUtf8(line);
    return out.join(QStringLiteral("\r\n"));
}

// The size is in pixels, not points, because the labels and boxes sit at fixed pixel positions and
// the text must keep its proportion to them.
QFont mingFont(const QString &family, int pixels, bool bold = false)
{
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Changes only the Window role of the widget's current palette. The fill flag is needed too, since
// a plain child widget otherwise lets its parent show through.
void paintGrey(QWidget *w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, kGrey);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QGroupBox *makeGroupBox(QWidget *page, const char *name, const QString &title, const QRect &geometry)
{
    auto *box = new QGroupBox(title, page);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    paintGrey(box);
    return box;
}

// A label that shows its lines as given: plain text, no wrapping, blanks kept.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QPoint &at,
                  const QColor &colour, const QFont &font)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(font);
    paintGrey(label);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    label->setText(text);
    label->move(at);
    // Comes after the font and the text, since the size is computed from both.
    label->adjustSize();
    return label;
}

// A dialog frame shows no icon of the application in its title bar. The
// window system takes a null icon for "the application's"; this one is not
// null but has no picture, so the window names no icon at all.
class NoPictureIconEngine final : public QIconEngine
{
public:
    // QIcon clones its engine when a shared icon has to detach, so this must return a new object
    // that the caller owns.
    QIconEngine *clone() const override { return new NoPictureIconEngine; }
    bool isNull() override { return false; }
    void paint(QPainter *, const QRect &, QIcon::Mode, QIcon::State) override {}
    QPixmap pixmap(const QSize &, QIcon::Mode, QIcon::State) override { return {}; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {}; }
};

} // namespace

// CustomizeWindowHint drops the default title bar hints, so just the listed ones apply: title,
// system menu and close button, without minimise or maximise. Qt::Dialog keeps it a separate
// window even when it has a parent.
TForm2::TForm2(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("說明"));
    // QIcon takes ownership of the engine.
    setWindowIcon(QIcon(new NoPictureIconEngine));
    setFixedSize(377, 298);
    // Closing the help window never ends the program, even when it is the
    // last window on screen (the main window may be hidden in the tray).
    setAttribute(Qt::WA_QuitOnClose, false);

    const QString family = mingFamily();
    setFont(mingFont(family, 13));
    paintGrey(this);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(0, 0, 377, 297);
    PageControl1->setDocumentMode(true); // no frame around the pages
    QTabBar *tabs = PageControl1->tabBar();
    tabs->setDrawBase(false);
    tabs->setExpanding(false);
    tabs->setFont(mingFont(family, 15));
    tabs->setStyleSheet(QString::fromLatin1(kButtonTabs));

    // The page is created without a parent; addTab() gives it to the tab widget, which then
    // deletes it. Tabs appear in the order of these calls.
    const auto addPage = [this](const char *name, const QString &caption) {
        auto *page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        paintGrey(page);
        PageControl1->addTab(page, caption);
        return page;
    };

    TabSheet1 = addPage("TabSheet1", QStringLiteral("版本"));
    GroupBox1 = makeGroupBox(TabSheet1, "GroupBox1", QStringLiteral("Plumora 3.0"), {2, 2, 365, 262});
    // Child widgets inherit this bold font, so each label in the box sets its own.
    GroupBox1->setFont(mingFont(family, 16, true));
    // Starts from the box's palette, so the grey set by makeGroupBox() stays and only the title
    // colour changes.
    QPalette titlePalette = GroupBox1->palette();
    titlePalette.setColor(QPalette::WindowText, kYellow);
    GroupBox1->setPalette(titlePalette);
    Label1 = makeLabel(GroupBox1, "Label1", QStringLiteral("(免費軟體)"), {298, 15}, kSilver,
                       mingFont(family, 13));
    Label3 = makeLabel(GroupBox1, "Label3", joinLines(kVersionNotes), {12, 28}, kWhite, mingFont(family, 13));
    // Replaces the size that makeLabel() computed: from y = 28 the label now ends at 233, above
    // Label2 at 240.
    Label3->setFixedSize(341, 205);
    Label2 = makeLabel(GroupBox1, "Label2", QStringLiteral("■有需要改進的地方，歡迎指教！"), {11, 240}, kSilver,
                       mingFont(family, 13));

    TabSheet2 = addPage("TabSheet2", QStringLiteral("使用方式"));
    // The negative y puts the top of the untitled box above the page, where it is clipped; the
    // bottom lands at -4 + 268 = 264, level with GroupBox1 at 2 + 262.
    GroupBox2 = makeGroupBox(TabSheet2, "GroupBox2", QString(), {0, -4, 369, 268});
    Label4 = makeLabel(GroupBox2, "Label4", joinLines(kUsageTips), {7, 12}, kWhite, mingFont(family, 16));

    TabSheet3 = addPage("TabSheet3", QStringLiteral("注意事項"));
    GroupBox3 = makeGroupBox(TabSheet3, "GroupBox3", QString(), {0, -4, 367, 268});
    Label5 = makeLabel(GroupBox3, "Label5", joinLines(kCaution), {6, 11}, kWhite, mingFont(family, 16));

    PageControl1->setCurrentIndex(0);
    // The page control is the only tab stop; it takes the focus whenever the
    // window becomes active.
    PageControl1->setFocus();
}

// show() does nothing for a window that is already visible; raise() and activateWindow() then do
// the work.
void TForm2::showHelp()
{
    show();
    raise();
    activateWindow();
}

// place() runs before the window appears, so it does not open elsewhere and jump; the correction
// has to follow the base call because the frame's size is not known until the window is shown.
// Hiding leaves m_placed set, so a later show skips both steps.
void TForm2::setVisible(bool visible)
{
    const bool firstShow = visible && !m_placed;
    if (firstShow) {
        m_placed = true;
        m_centring.place();
    }
    QWidget::setVisible(visible);
    if (firstShow)
        m_centring.correctOnceFramed();
}

