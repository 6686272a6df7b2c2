/*
 * Builds the main window in its constructor: fixed-height bars and the editor stacked in one
 * column, then the status bar, menus and dialogs. Toolbars, font boxes, symbol buttons and menu
 * items come from command tables, where a row names the member that receives the control and, for
 * a command, its handler. The setup calls depend on their order: the popup menu and the dialogs
 * need Memo1, and the tab order needs the font boxes and Edit1. The first showing sets the focus
 * and runs FormShow once.
 */
#include "app/tform1.h"

#include "app/commandtable.h"
#include "app/controls.h"
#include "app/errorbox.h"
#include "app/keyrouter.h"
#include "document/filecommands.h"
#include "document/recovery.h"
#include "resources/icons.h"
#include "text/editorarea.h"
#include "ui/dialogs.h"
#include "ui/fonts.h"
#include "ui/windowprompter.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Both the width the window opens at and the width that right-anchored positions are measured
// against, so changing it moves those controls too.
constexpr int kInitialWidth = 631;

QFont mingFont(int pixels)
{
    QFont f(mingFamily());
    f.setPixelSize(pixels);
    // The Ming faces carry no hinting of their own (their small sizes are
    // drawn from the bitmaps they hold), so hinting them means running the
    // auto-hinter over every glyph: it cost 8 % of the start and kept
    // 6 MB of the font file in memory, for hardly a pixel of difference.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Keeps controls at their distance from the right edge of their bar.
class RightAnchor : public QObject
{
public:
    RightAnchor(QWidget *bar) : QObject(bar), m_bar(bar) { bar->installEventFilter(this); }
    // Call this after the control has its geometry, since x() is read here. The distance is taken
    // from the initial width because the bar has not been laid out yet: a control at x = 600 is 31
    // from the right, and in a bar 800 wide it moves to 769.
    void add(QWidget *w) { m_items.push_back({w, kInitialWidth - w->x()}); }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Resize)
            for (const Item &i : m_items)
                i.widget->move(m_bar->width() - i.fromRight, i.widget->y());
        // The filter only watches; the bar must still receive its own events.
        return false;
    }

private:
    struct Item { QWidget *widget; int fromRight; };
    QWidget *m_bar;
    std::vector<Item> m_items;
};

QFrame *makeBar(QWidget *parent, const char *name, int height, QFrame::Shape shape, QFrame::Shadow shadow)
{
    auto *bar = new QFrame(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setFrameShape(shape);
    bar->setFrameShadow(shadow);
    bar->setLineWidth(1);
    // The controls inside are placed by coordinates, with no layout that could give the bar a
    // height.
    bar->setFixedHeight(height);
    bar->setMinimumWidth(0);
    bar->setAutoFillBackground(true);
    return bar;
}

} // namespace

TForm1::TForm1(Prompter *prompter, QWidget *parent) : QMainWindow(parent)
{
    // A caller may pass its own prompter, which must then outlive the window; otherwise the window
    // makes one and owns it.
    if (!prompter) {
        m_ownPrompter = std::make_unique<WindowPrompter>(this);
        prompter = m_ownPrompter.get();
    }
    m_prompter = prompter;
    errorbox::setPrompter(m_prompter);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Plumora 3.0"));
    setFont(mingFont(13));
    // Must exist before setupMenus, which hands it the menu shortcuts.
    m_keyRouter = new KeyRouter(this);

    auto *client = new QWidget(this);
    auto *stack = new QVBoxLayout(client);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    Panel2 = makeBar(client, "Panel2", 32, QFrame::Panel, QFrame::Sunken);
    Panel1 = makeBar(client, "Panel1", 32, QFrame::Panel, QFrame::Sunken);
    Panel3 = makeBar(client, "Panel3", 30, QFrame::NoFrame, QFrame::Plain);
    Panel4 = makeBar(client, "Panel4", 25, QFrame::Panel, QFrame::Sunken);
    // Runs ahead of the other setup calls because the column below needs Memo1 between Panel3 and
    // Panel4.
    setupEditor();
    stack->addWidget(Panel2);
    stack->addWidget(Panel1);
    stack->addWidget(Panel3);
    // The only stretch in the column: with the bars fixed in height, the editor takes all the
    // height that is left.
    stack->addWidget(Memo1, 1);
    stack->addWidget(Panel4);
    setCentralWidget(client);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(19);
    StatusBar1->setSizeGripEnabled(true);
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setFixedWidth(100);
    StatusPanel0->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The status bar's own font, with the Ming typeface for the Chinese of
    // the caret's line and column: the font's own fallbacks would be looked
    // up (every installed family asked in turn), and chosen by font
    // matching rather than for Traditional Chinese.
    QFont statusFont = QApplication::font("QStatusBar");
    statusFont.setFamilies({statusFont.family(), mingFamily()});
    StatusPanel0->setFont(statusFont);
    StatusBar1->addWidget(StatusPanel0);
    setStatusBar(StatusBar1);

    setupToolbars();
    setupFontToolbar();
    setupSymbolBar();
    setupMenus();
    setupPopupMenu();
    setupDialogs();
    setupTabOrder();
    setupDesktop();
    setupTray();
    setupClosePaths();
    setupFormatFields();

    // The client area starts at 631 x 480 below the menu bar.
    resize(kInitialWidth, menuBar()->sizeHint().height() + 480);

    // Creating the window ends with the new-document command.
    errorbox::guard([this] { N7Click(this); });
}

TForm1::~TForm1()
{
    // Done first, while the prompter still exists: m_ownPrompter is destroyed only after this
    // body, and errorbox must not keep a pointer to it.
    errorbox::unsetPrompter(m_prompter);
    // The dialogs were created without a parent, so they are deleted by hand.
    delete OpenDialog1;
    delete SaveDialog1;
    delete FontDialog1;
    delete PrinterSetupDialog1;
}

void TForm1::setupEditor()
{
    Memo1 = new EditorArea(this, mingFont(16));
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFrameShape(QFrame::StyledPanel);
    Memo1->setFrameShadow(QFrame::Sunken);
    // The lambdas put the editor in front as the sender, which the handlers take as their first
    // argument; the mouse one also splits the point into x and y.
    bindEvent(Memo1, &EditorArea::keyUp,
              [this](int key, Qt::KeyboardModifiers mods) { Memo1KeyUp(Memo1, key, mods); });
    bindEvent(Memo1, &EditorArea::mouseUp, [this](Qt::MouseButton b, Qt::KeyboardModifiers mods, QPoint p) {
        Memo1MouseUp(Memo1, b, mods, p.x(), p.y());
    });
}

void TForm1::setupToolbars()
{
    // One anchor serves both bars. It watches only Panel2, which is enough because the column
    // keeps Panel1 and Panel2 equally wide.
    auto *anchor = new RightAnchor(Panel2);
    const std::pair<QFrame *, std::span<const commands::BarItem>> bars[] = {
        {Panel2, commands::generalToolbar()}, {Panel1, commands::formatToolbar()}};
    for (const auto &[bar, rows] : bars) {
        for (const commands::BarItem &row : rows) {
            QWidget *control = nullptr;
            // A row with a bevel member is a divider line and gets no handler; any other row is a
            // button.
            if (row.bevel) {
                auto *bevel = new TBevel(bar);
                bevel->setGeometry(row.left, row.top, 2, 27);
                // The row holds a pointer to member, so this fills the window's own field for the
                // control. Code that uses such a field must run after this loop.
                this->*row.bevel = bevel;
                control = bevel;
            } else {
                auto *b = new TSpeedButton(bar);
                b->setGeometry(row.left, row.top, 30, 30);
                b->setIcon(glyphIcon(QLatin1String(row.glyph), row.glyphSize));
                b->setIconSize(QSize(row.glyphSize, row.glyphSize));
                const QString hint = QString::fromUtf8(row.hint);
                b->setToolTip(hint);
                b->setAccessibleName(hint);
                this->*row.button = b;
                bindHandler(b, &QToolButton::clicked, row.handler);
                control = b;
            }
            control->setObjectName(QLatin1String(row.name));
            if (row.rightAnchored)
                anchor->add(control);
        }
    }
}

void TForm1::setupFontToolbar()
{
    for (const commands::ComboBoxRow &row : commands::fontToolbar()) {
        auto *box = new TComboBox(Panel3);
        box->setObjectName(QLatin1String(row.name));
        box->setGeometry(row.geometry);
        if (row.fontPixels)
            box->setFont(mingFont(row.fontPixels));
        for (const char *item : row.items)
            box->addItem(QString::fromUtf8(item));
        // No item selected at start: the box shows only its initial text.
        box->setCurrentIndex(-1);
        // Comes after the index is cleared, since clearing it also empties the edit field.
        box->setEditText(QString::fromUtf8(row.initial));
        this->*row.member = box;
        // Bound last, so that filling the list and setting the initial text do not run the
        // handler.
        bindHandler(box, &TComboBox::OnChange, row.handler);
    }
}

void TForm1::setupSymbolBar()
{
    Label1 = new QLabel(QStringLiteral("符號表："), Panel4);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(8, 6);
    Label1->setFont(mingFont(13));
    Label1->setStyleSheet(QStringLiteral("color: rgb(0,128,128);"));
    Label1->adjustSize();

    for (const commands::SymbolButton &row : commands::symbolBar()) {
        auto *b = new TSpeedButton(Panel4);
        b->setObjectName(QLatin1String(row.name));
        b->setGeometry(row.left, 1, 25, 23);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setText(QString::fromUtf8(row.caption));
        // The caption is a bare symbol, so it serves as the name for screen readers too.
        b->setAccessibleName(b->text());
        this->*row.member = b;
        bindHandler(b, &QToolButton::clicked, row.handler);
    }

    // The custom-symbol group keeps its place; at the initial width only its
    // left edge lies inside the bar.
    Panel5 = new QFrame(Panel4);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setFrameShape(QFrame::Panel);
    Panel5->setFrameShadow(QFrame::Raised);
    // Spans x = 610 to 799, so 21 of its 189 pixels show in a bar 631 wide, and the bar must be
    // 799 wide to show it all. It is not anchored and does not move when the window is resized.
    Panel5->setGeometry(610, 1, 189, 23);
    Label2 = new QLabel(QStringLiteral("自訂："), Panel5);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(5, 4);
    Label2->setFont(mingFont(13));
    Label2->setStyleSheet(QStringLiteral("color: rgb(0,128,128);"));
    Label2->adjustSize();
    Edit1 = new QLineEdit(Panel5);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(47, -1, 80, 23);
    Edit1->setFont(mingFont(15));
    Edit1->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: rgb(0,0,128); }"));
    Edit1->setToolTip(QStringLiteral("自訂符號"));
    SpeedButton47 = new TSpeedButton(Panel5);
    SpeedButton47->setObjectName(QStringLiteral("SpeedButton47"));
    SpeedButton47->setGeometry(127, 0, 61, 23);
    SpeedButton47->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SpeedButton47->setIcon(glyphIcon(QStringLiteral("add"), 16));
    SpeedButton47->setIconSize(QSize(16, 16));
    SpeedButton47->setText(QStringLiteral("加入"));
    SpeedButton47->setFont(mingFont(13));
    SpeedButton47->setStyleSheet(QStringLiteral("color: rgb(0,0,255);"));
    SpeedButton47->setToolTip(QStringLiteral("加符號至編輯區"));
    SpeedButton47->setAccessibleName(QStringLiteral("加入"));
    bindHandler(SpeedButton47, &QToolButton::clicked, &TForm1::SpeedButton47Click);
}

void TForm1::setupMenus()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    QMenu *current = nullptr;
    // The rows are read in order: a menu row opens a menu, and the rows after it go into that menu
    // until the next one. The table must therefore begin with a menu row, or current would still
    // be null.
    for (const commands::MenuItem &row : commands::mainMenu()) {
        if (row.menu) {
            current = MainMenu1->addMenu(QString::fromUtf8(row.caption));
            current->setObjectName(QLatin1String(row.name));
            this->*row.menu = current;
            continue;
        }
        // A caption of "-" makes a separator. It still gets its name and member, but no shortcut,
        // check mark or handler.
        const bool separator = QByteArray(row.caption) == "-";
        QAction *a = separator ? current->addSeparator() : current->addAction(QString::fromUtf8(row.caption));
        a->setObjectName(QLatin1String(row.name));
        this->*row.member = a;
        if (separator)
            continue;
        if (row.shortcut) {
            // Portable text reads key names such as Ctrl the same way whatever language the
            // interface uses.
            a->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut), QKeySequence::PortableText));
            a->setShortcutContext(Qt::WindowShortcut);
            // Only after setShortcut: the router files an action under its shortcut and ignores
            // one that has none.
            m_keyRouter->add(a);
        }
        if (row.flags & commands::AutoCheck) {
            a->setCheckable(true);
            // Sets the starting state without running the command, as setChecked does not emit
            // triggered. On a later click Qt flips the mark first, so the handler sees the new
            // state.
            a->setChecked(row.flags & commands::Checked);
        }
        bindHandler(a, &QAction::triggered, row.handler);
    }
}

void TForm1::setupPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The rows have the same type as the main menu's, but submenus, shortcuts and flags are not
    // read here; setting them in this table has no effect.
    for (const commands::MenuItem &row : commands::popupMenu()) {
        const bool separator = QByteArray(row.caption) == "-";
        QAction *a = separator ? PopupMenu1->addSeparator() : PopupMenu1->addAction(QString::fromUtf8(row.caption));
        a->setObjectName(QLatin1String(row.name));
        this->*row.member = a;
        if (separator)
            continue;
        bindHandler(a, &QAction::triggered, row.handler);
    }
    Memo1->setPopupMenu(PopupMenu1);
}

void TForm1::setupDialogs()
{
    OpenDialog1 = new TOpenDialog;
    // Captions and patterns alternate, separated by bars, so each caption needs its pattern right
    // after it.
    OpenDialog1->Filter = QStringLiteral("文字檔(*.TXT)|*.txt|HTML檔|*.htm|其他(*.*)|*.*");
    OpenDialog1->DefaultExt = QStringLiteral("txt");
    SaveDialog1 = new TSaveDialog;
    SaveDialog1->Filter = QStringLiteral("文字檔(*.TXT)|*.txt|其他(*.*)|*.*");
    SaveDialog1->DefaultExt = QStringLiteral("txt");
    FontDialog1 = new TFontDialog;
    FontDialog1->Font = mingFont(16);
    // Starts from the editor's present colour, so Memo1 must already exist.
    FontDialog1->Color = Memo1->textColour();
    PrinterSetupDialog1 = new TPrinterSetupDialog;
    // Takes references to the editor, the prompter and both file dialogs, so all of them must be
    // made before this. The callback lets the file commands change the window title without
    // knowing the window.
    m_files = std::make_unique<FileCommands>(*Memo1, *m_prompter, *OpenDialog1, *SaveDialog1, CurrentFile,
                                             [this](const QString &caption) { setWindowTitle(caption); });
    setupFindDialogs();
}

void TForm1::setupTabOrder()
{
    // The focusable controls in tab order; the first of them takes the focus
    // when the window is first activated.
    setTabOrder(ComboBox2, ComboBox1);
    // Each call puts its second control right after its first, so the chain has to be built from
    // front to back.
    setTabOrder(ComboBox1, ComboBox3);
    setTabOrder(ComboBox3, Edit1);
    setTabOrder(Edit1, Memo1);
}

void TForm1::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // A show event comes again whenever the window is hidden and shown, but the focus and FormShow
    // belong to the first time only.
    if (m_shown)
        return;
    // Set before FormShow runs, so a show event raised during it does not start it again.
    m_shown = true;
    // As a combo box does when it takes the focus, the size box's text is
    // selected, so the first key typed replaces it.
    ComboBox2->setFocus(Qt::OtherFocusReason);
    ComboBox2->lineEdit()->selectAll();
    errorbox::guard([this] { FormShow(this); });
}
