// The help window on the offscreen platform: its texts line by line, its
// frame and layout, how it renders, and how it behaves when shown, closed
// and shown again.
#include "ui/fonts.h"
#include "help/unit2.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Google Test cases build a TForm2, compare its texts, geometry, fonts and colours with expected
// tables, and drive it through showing, moving and closing. The HelpWindow fixture makes a new
// form for each test, so a QApplication must already exist when a test starts, and no page or
// position carries over. Text tests split the labels at CR LF and compare them with the row lists
// below. Rendering tests select a page, grab the form into an image and look for pixels that
// differ from the grey background. Tests of final page size, focus or screen position call
// showHelp() first.
const QString kCrLf = QStringLiteral("\r\n");

// Rows are kept without their terminators, so n rows match a label holding n - 1 CR LF pairs. A
// label ending in an extra break would split into one more, empty, row and fail the size check.
QStringList lines(std::initializer_list<const char *> rows)
{
    QStringList out;
    for (const char *r : rows)
        out << QString::fromUtf8(r);
    return out;
}

// InventedVersionLinesKeepTheirForm addresses rows 5, 9 and 11 of this text by number, so adding
// or removing a row above them means changing those numbers too.
const QStringList kVersionNotes = lines({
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
});

// Blanks count in the comparison: the eighth row is three spaces and the ninth ends in one.
// Trimming them here would make the exact match with Label4 fail.
const QStringList kUsageTips = lines({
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
});

// The last row's single leading space matters twice: the text comparison needs it, and it is the
// only indented row that LeadingBlanksIndentTheirLines can measure on Label5. The underscores
// further up are literal characters in the label.
const QStringList kCaution = lines({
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
});

// strongestInk() measures its distance from the number 128 written out, so a change of this colour
// has to be made there as well.
const QColor kGrey(128, 128, 128);

class HelpWindow : public ::testing::Test
{
protected:
    // Owns the window; the labels, boxes and pages reached through it are its descendants and die
    // with it, so no pointer to them may outlive the fixture.
    std::unique_ptr<TForm2> form = std::make_unique<TForm2>();

    // Pairs a label with the rows it should show. The name only marks failures, and the label
    // pointer is borrowed from the form.
    struct TextLabel
    {
        const char *name;
        QLabel *label;
        QStringList expected;
    };
    std::vector<TextLabel> textLabels() const
    {
        return {{"Label3 version notes", form->Label3, kVersionNotes},
                {"Label4 usage tips", form->Label4, kUsageTips},
                {"Label5 caution", form->Label5, kCaution}};
    }

    // The window as the screen shows it, with `page` selected.
    QImage renderPage(QWidget *page)
    {
        // The page stays selected after the call. That is harmless between tests, since the next
        // one gets a new form.
        form->PageControl1->setCurrentWidget(page);
        // grab() draws the widget even while it is hidden, so callers need no showHelp(). RGB32
        // carries no transparency, which lets pixels be compared with opaque colours exactly.
        // Callers use widget coordinates as pixel positions, which holds at a device pixel ratio
        // of 1.
        return form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// Leftmost column of `area` in `image` that differs from `bg`, or -1.
int firstInkColumn(const QImage &image, const QRect &area, QColor bg)
{
    // Going column by column makes the first hit the leftmost one. The area must lie inside the
    // image: a pixel outside it comes back as an invalid colour, which would count as ink.
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (image.pixelColor(x, y) != bg)
                return x;
    return -1;
}

TEST_F(HelpWindow, LongTextsHoldEveryLineJoinedByCrLf)
{
    // The counts below match only if each LF, and each CR, belongs to a pair. A text such as
    // "a\r\nb\n" has two LFs but one pair, and fails.
    for (const auto &[name, label, expected] : textLabels()) {
        SCOPED_TRACE(name);
        const QString text = label->text();
        // Every line break is a CR LF pair: no lone CR or LF anywhere.
        EXPECT_EQ(text.count(u'\n'), text.count(kCrLf));
        EXPECT_EQ(text.count(u'\r'), text.count(kCrLf));
        const QStringList actual = text.split(kCrLf);
        // Stops here on a wrong row count, because the loop indexes both lists by the expected
        // size.
        ASSERT_EQ(actual.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            EXPECT_EQ(actual[i], expected[i]) << "line " << i + 1;
    }
}

TEST_F(HelpWindow, InventedVersionLinesKeepTheirForm)
{
    const QStringList actual = form->Label3->text().split(kCrLf);
    for (int line : {5, 9, 11}) {
        const QString row = actual.value(line - 1);
        EXPECT_TRUE(row.startsWith(QStringLiteral("      >"))) << "line " << line;
        // Six blanks and the ">" fill positions 0 to 6, so position 7 is the first character after
        // the mark and must not be another blank.
        EXPECT_NE(row.at(7), u' ') << "line " << line;
        EXPECT_TRUE(row.contains(u'「') && row.contains(u'」')) << "line " << line << " names no forum";
    }
}

TEST_F(HelpWindow, ShortTexts)
{
    const struct
    {
        const char *what;
        QString actual;
        const char *expected;
    } rows[] = {
        {"caption", form->windowTitle(), "說明"},
        {"first tab", form->PageControl1->tabText(0), "版本"},
        {"second tab", form->PageControl1->tabText(1), "使用方式"},
        {"third tab", form->PageControl1->tabText(2), "注意事項"},
        {"GroupBox1", form->GroupBox1->title(), "Plumora 3.0"},
        {"GroupBox2", form->GroupBox2->title(), ""},
        {"GroupBox3", form->GroupBox3->title(), ""},
        {"Label1", form->Label1->text(), "(免費軟體)"},
        {"Label2", form->Label2->text(), "■有需要改進的地方，歡迎指教！"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(row.actual, QString::fromUtf8(row.expected)) << row.what;
    // The table above reads the tabs by index. The count rules out a fourth tab, and the next
    // three checks tie each index to its page object.
    EXPECT_EQ(form->PageControl1->count(), 3);
    EXPECT_EQ(form->PageControl1->widget(0), form->TabSheet1);
    EXPECT_EQ(form->PageControl1->widget(1), form->TabSheet2);
    EXPECT_EQ(form->PageControl1->widget(2), form->TabSheet3);
}

TEST_F(HelpWindow, FrameIsAFixedSizeDialogWithACloseBoxOnly)
{
    EXPECT_EQ(form->size(), QSize(377, 298));
    // A minimum equal to the maximum is what keeps the window from being resized; the size alone
    // would not.
    EXPECT_EQ(form->minimumSize(), QSize(377, 298));
    EXPECT_EQ(form->maximumSize(), QSize(377, 298));
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(form->isWindow());
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)); // only the hints given below
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_FALSE(form->isVisible()); // created hidden
}

TEST_F(HelpWindow, ComponentsSitWhereTheLayoutPutsThem)
{
    // Positions are relative to the parent, as pos() gives them. Label1 at (298, 15) in GroupBox1,
    // itself at (2, 2), lies at (300, 17) on its page. GroupBox2 and GroupBox3 start 4 pixels
    // above their pages, so their top edge is clipped and Label4, at y 12, shows 8 pixels below
    // the page top.
    const struct
    {
        const char *what;
        QWidget *widget;
        QWidget *parent;
        QRect rect; // an empty size means "sized to its text"
    } rows[] = {
        {"PageControl1", form->PageControl1, form.get(), {0, 0, 377, 297}},
        {"GroupBox1", form->GroupBox1, form->TabSheet1, {2, 2, 365, 262}},
        {"Label1", form->Label1, form->GroupBox1, {298, 15, 0, 0}},
        {"Label3", form->Label3, form->GroupBox1, {12, 28, 341, 205}},
        {"Label2", form->Label2, form->GroupBox1, {11, 240, 0, 0}},
        {"GroupBox2", form->GroupBox2, form->TabSheet2, {0, -4, 369, 268}},
        {"Label4", form->Label4, form->GroupBox2, {7, 12, 0, 0}},
        {"GroupBox3", form->GroupBox3, form->TabSheet3, {0, -4, 367, 268}},
        {"Label5", form->Label5, form->GroupBox3, {6, 11, 0, 0}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.widget->objectName(), QString::fromLatin1(row.what));
        EXPECT_EQ(row.widget->parentWidget(), row.parent);
        EXPECT_EQ(row.widget->pos(), row.rect.topLeft());
        // Boxes sized to their text depend on the installed font, so their rows give 0 by 0 and
        // only the position is checked.
        if (!row.rect.size().isEmpty()) {
            EXPECT_EQ(row.widget->size(), row.rect.size());
        }
    }
    EXPECT_EQ(form->Label3->minimumSize(), form->Label3->maximumSize()); // not sized to its text
}

TEST_F(HelpWindow, FontsAreTheMingTypefaceAtTheirPixelSizes)
{
    const QString family = mingFamily();
    const struct
    {
        const char *what;
        QFont font;
        int pixels;
        bool bold;
    } rows[] = {
        {"window", form->font(), 13, false},
        {"tab captions", form->PageControl1->tabBar()->font(), 15, false},
        {"GroupBox1 caption", form->GroupBox1->font(), 16, true},
        {"Label1", form->Label1->font(), 13, false},
        {"Label2", form->Label2->font(), 13, false},
        {"Label3", form->Label3->font(), 13, false},
        {"Label4", form->Label4->font(), 16, false},
        {"Label5", form->Label5->font(), 16, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.font.family(), family);
        EXPECT_EQ(QFontInfo(row.font).family(), family); // really resolved to it
        // pixelSize() gives -1 for a font sized in points, so this also proves that the size was
        // set in pixels.
        EXPECT_EQ(row.font.pixelSize(), row.pixels);
        EXPECT_EQ(row.font.bold(), row.bold);
    }
}

// Needs no window, hence no fixture. The installed fonts decide which branch runs: PMingLiU under
// its Chinese or English name comes first, then AR PL UMing TW, then any family that supports
// Traditional Chinese. A machine with no such family fails the last branch.
TEST(MingFamily, PrefersTheTraditionalMingFaces)
{
    const QStringList installed = QFontDatabase::families();
    const QString family = mingFamily();
    if (installed.contains(QStringLiteral("新細明體")) || installed.contains(QStringLiteral("PMingLiU")))
        EXPECT_TRUE(family == QStringLiteral("新細明體") || family == QStringLiteral("PMingLiU"));
    else if (installed.contains(QStringLiteral("AR PL UMing TW")))
        EXPECT_EQ(family, QStringLiteral("AR PL UMing TW"));
    else
        EXPECT_TRUE(QFontDatabase::families(QFontDatabase::TraditionalChinese).contains(family));
}

// Labels are not sized to the page: the ink of every line must lie inside the
// group box frame and the visible page, and no line may fall below the label.
TEST_F(HelpWindow, EveryLabelShowsAllItsText)
{
    form->showHelp(); // pages get their final size
    for (QLabel *label : {form->Label1, form->Label2, form->Label3, form->Label4, form->Label5}) {
        SCOPED_TRACE(label->objectName().toStdString());
        const QFontMetrics fm(label->font());
        const QStringList rows = label->text().split(kCrLf);
        // Label3 is the tight case: 15 rows in a fixed height of 205 pixels allow a line spacing
        // of 13 (195 in total) but not 14 (210).
        EXPECT_LE(rows.size() * fm.lineSpacing(), label->height());

        QWidget *box = label->parentWidget();
        // For GroupBox2 at (0, -4) the page's origin maps to (0, 4) in the box, so the box's top
        // four pixel rows do not count as visible below.
        QWidget *page = box->parentWidget();
        // A child is clipped to its parent: the box, and the page that holds the box.
        const QRect visible = box->rect().intersected(QRect(box->mapFrom(page, QPoint(0, 0)), page->size()));
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i].trimmed().isEmpty())
                continue;
            // tightBoundingRect() measures from the baseline, so the rectangle is moved down to
            // the row's own baseline. With a line spacing of 13 and an ascent of 11, the third
            // row's baseline is 2 * 13 + 11 = 37 pixels below the label's top.
            const QRect ink = fm.tightBoundingRect(rows[i]).translated(
                label->pos() + QPoint(0, int(i) * fm.lineSpacing() + fm.ascent()));
            EXPECT_TRUE(visible.contains(ink)) << "line " << i + 1 << " is cut off";
            EXPECT_LE(ink.right(), label->geometry().right()) << "line " << i + 1;
        }
    }
}

TEST_F(HelpWindow, PagesGroupBoxesAndLabelsShowTheWindowGrey)
{
    EXPECT_EQ(form->palette().color(QPalette::Window), kGrey);
    for (QWidget *w : std::initializer_list<QWidget *>{
             form->TabSheet1, form->TabSheet2, form->TabSheet3, form->GroupBox1, form->GroupBox2,
             form->GroupBox3, form->Label1, form->Label2, form->Label3, form->Label4, form->Label5}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_EQ(w->palette().color(QPalette::Window), kGrey);
        // A palette colour paints nothing by itself. Either the widget fills its background or its
        // parent does and shows through.
        EXPECT_TRUE(w->autoFillBackground() || w->parentWidget()->autoFillBackground());
    }

    // As rendered: the blank area right of a label's lines and below the last
    // one is grey on every page.
    const struct
    {
        QWidget *page;
        QLabel *label;
    } pages[] = {{form->TabSheet1, form->Label3}, {form->TabSheet2, form->Label4},
                 {form->TabSheet3, form->Label5}};
    for (const auto &[page, label] : pages) {
        SCOPED_TRACE(page->objectName().toStdString());
        // Render first, measure after: a page that has not been laid out yet may not have its
        // final width and height.
        const QImage image = renderPage(page);
        const QPoint inLabel = label->mapTo(form.get(), QPoint(label->width() - 2, 2));
        EXPECT_EQ(image.pixelColor(inLabel), kGrey);
        const QPoint onPage = page->mapTo(form.get(), QPoint(page->width() - 2, page->height() - 2));
        EXPECT_EQ(image.pixelColor(onPage), kGrey);
    }
}

// The pixel of an area that stands out most from the grey: its text colour
// where the text is drawn solid, and no brighter than it where smoothed.
QColor strongestInk(const QImage &image, const QRect &area)
{
    // An area without ink gives back the grey itself. White scores 3 * 127 = 381 and yellow 127 +
    // 127 + 128 = 382, while a smoothed pixel halfway between grey and white scores about 192 and
    // loses to a solid one.
    QColor best = kGrey;
    int bestDistance = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d = std::abs(c.red() - 128) + std::abs(c.green() - 128) + std::abs(c.blue() - 128);
            if (d > bestDistance) {
                best = c;
                bestDistance = d;
            }
        }
    }
    return best;
}

TEST_F(HelpWindow, TextColoursAsRendered)
{
    const struct
    {
        const char *what;
        QWidget *page;
        QWidget *widget;
        QRect area; // in the widget's coordinates; empty means the whole widget
        QColor ink;
    } rows[] = {
        {"GroupBox1 caption", form->TabSheet1, form->GroupBox1, {0, 0, 150, 18}, QColor(255, 255, 0)},
        {"Label1", form->TabSheet1, form->Label1, {}, QColor(192, 192, 192)},
        {"Label2", form->TabSheet1, form->Label2, {}, QColor(192, 192, 192)},
        {"Label3", form->TabSheet1, form->Label3, {}, QColor(255, 255, 255)},
        {"Label4", form->TabSheet2, form->Label4, {}, QColor(255, 255, 255)},
        {"Label5", form->TabSheet3, form->Label5, {}, QColor(255, 255, 255)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const QImage image = renderPage(row.page);
        // The caption's 150 by 18 pixels end above Label3, which starts at y 28, and left of
        // Label1 at x 298. The whole box would bring in their white and silver text.
        const QRect local = row.area.isEmpty() ? row.widget->rect() : row.area;
        // Widget coordinates become window coordinates, which are the image's. Clipping to the
        // image keeps the scan from reading pixels that do not exist.
        const QRect area = QRect(row.widget->mapTo(form.get(), local.topLeft()), local.size())
                               .intersected(image.rect());
        const QColor ink = strongestInk(image, area);
        // Thin smoothed strokes may not reach the full colour, so 16 steps are allowed. Silver
        // then passes from 176 to 208 and white from 239, which keeps the two apart.
        EXPECT_NEAR(ink.red(), row.ink.red(), 16) << ink.name().toStdString();
        EXPECT_NEAR(ink.green(), row.ink.green(), 16) << ink.name().toStdString();
        EXPECT_NEAR(ink.blue(), row.ink.blue(), 16) << ink.name().toStdString();
    }
}

// Leading blanks are drawn as blanks: a line's text starts further right by
// the width of its blanks, so nothing collapses runs of spaces.
TEST_F(HelpWindow, LeadingBlanksIndentTheirLines)
{
    for (const auto &[name, label, expected] : textLabels()) {
        SCOPED_TRACE(name);
        // A label's parent is its group box, and the box's parent is the page to select.
        const QImage image = renderPage(label->parentWidget()->parentWidget());
        const QFontMetrics fm(label->font());
        const int blank = fm.horizontalAdvance(u' ');
        const QRect labelArea(label->mapTo(form.get(), QPoint(0, 0)), label->size());
        // Line i is drawn in the band [i * lineSpacing, (i + 1) * lineSpacing); its
        // middle rows hold no ink of the lines above and below.
        const auto inkOf = [&](int i) {
            // Three pixel rows are left out at the top and three at the bottom, so a line spacing
            // of 13 leaves a band 7 high.
            const QRect band(labelArea.left(), labelArea.top() + i * fm.lineSpacing() + 3, labelArea.width(),
                             fm.lineSpacing() - 6);
            const int x = firstInkColumn(image, band, kGrey);
            return x < 0 ? -1 : x - labelArea.left();
        };
        // Measuring from the first line's ink instead of the label's edge cancels the margin that
        // the lines share.
        const int flush = inkOf(0); // every first line starts without blanks
        ASSERT_GE(flush, 0);
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const QString row = expected[i];
            // Suppose a blank is 7 pixels wide. The fifth row of the version notes has six, so its
            // ink should start 42 pixels right of the first line's, within 5.25. Collapsed to a
            // single blank it would start at about 7.
            qsizetype blanks = 0;
            while (blanks < row.size() && row.at(blanks) == u' ')
                ++blanks;
            // Must come before the skip for rows without blanks, or a fully empty row would never
            // be checked for stray ink.
            if (row.trimmed().isEmpty()) {
                EXPECT_EQ(inkOf(int(i)), -1) << "line " << i + 1 << " should be blank";
                continue;
            }
            if (blanks == 0)
                continue;
            // Glyph side bearings differ by a pixel or two; a collapsed run would be off by whole blanks.
            EXPECT_NEAR(inkOf(int(i)) - flush, blanks * blank, blank * 0.75) << "line " << i + 1;
        }
    }
}

TEST_F(HelpWindow, FirstPageIsActiveAtStartAndOnFirstShow)
{
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet1);
    form->showHelp();
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet1);
    EXPECT_EQ(form->PageControl1->tabText(form->PageControl1->currentIndex()), QStringLiteral("版本"));
}

TEST_F(HelpWindow, ShowingTwiceGivesOneVisibleWindow)
{
    // Counts over the whole application, so a showHelp() that made a second form would be noticed,
    // not only one that changed this form.
    const auto visibleHelpWindows = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += (qobject_cast<TForm2 *>(w) && w->isVisible()) ? 1 : 0;
        return n;
    };
    form->showHelp();
    // Taken after the first show, which places the window; the second call must not move it.
    const QPoint where = form->pos();
    form->showHelp();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isModal());
    EXPECT_EQ(visibleHelpWindows(), 1);
    EXPECT_EQ(form->pos(), where);
}

TEST_F(HelpWindow, FirstShowCentresOnTheDesktop)
{
    form->showHelp();
    QCoreApplication::processEvents();
    // geometry() is the whole screen, including any part that a task bar takes up.
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    const QPoint offset = form->frameGeometry().center() - desktop.center();
    // The frame is unknown until the window is shown; allow for its width.
    EXPECT_LE(offset.manhattanLength(), 16) << offset.x() << "," << offset.y();
}

TEST_F(HelpWindow, ReopensWhereItWasLeftOnTheSelectedPage)
{
    form->showHelp();
    QCoreApplication::processEvents();
    // The third page and the position (31, 47) both differ from what a first show gives, so a
    // reset of either on reopening would be seen.
    form->PageControl1->setCurrentWidget(form->TabSheet3);
    form->move(31, 47);
    QCoreApplication::processEvents();
    const QPoint left = form->pos();
    // If the move had not taken effect, the comparison after reopening would prove nothing.
    ASSERT_EQ(left, QPoint(31, 47));

    ASSERT_TRUE(form->close());
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());

    form->showHelp();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->pos(), left) << "centred again";
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet3);
    EXPECT_EQ(form->PageControl1->tabText(form->PageControl1->currentIndex()), QStringLiteral("注意事項"));
}

TEST_F(HelpWindow, ClosingOnlyHidesAndNeverEndsTheProgram)
{
    // Connected before the window is shown, so that no emission is missed.
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    // Turns null if the form is destroyed, which the owning pointer cannot tell. The ASSERT on it
    // below stops the test body before it uses the form again.
    QPointer<TForm2> watched = form.get();
    form->showHelp();

    // The application only reports its last window closed while its event
    // loop runs; close the help window, the only one on screen, from inside it.
    QTimer::singleShot(0, form.get(), [this] {
        EXPECT_TRUE(form->close());
        // Quitting from a second timer lets the loop handle what the close has queued first. Its
        // context is the application, so the loop ends even if the form has gone.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
    QCoreApplication::exec();
    // A deleteLater() made during the close could still be pending; delivering it now makes such a
    // deletion show in the watched pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_FALSE(watched.isNull()) << "closing destroyed the window";
    EXPECT_FALSE(form->isVisible());
    // By default the application quits once its last window has closed, so a single emission here
    // would mean that closing the help ends the program.
    EXPECT_EQ(lastClosed.count(), 0) << "closing the help window would end the program";
}

TEST_F(HelpWindow, PageControlIsTheOnlyTabStopAndTakesTheFocus)
{
    form->showHelp();
    // Keyboard focus belongs to the active window, so the focus checks must wait for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // A QTabWidget hands its focus to its tab bar, and hasFocus() follows that proxy. The widget
    // that gets the keys below is therefore the tab bar.
    EXPECT_TRUE(form->PageControl1->hasFocus());

    // Only widgets on the selected page are visible and could take the focus, so the keys are
    // tried on each page, forwards and backwards.
    for (QWidget *page : {form->TabSheet1, form->TabSheet2, form->TabSheet3}) {
        form->PageControl1->setCurrentWidget(page);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(form->PageControl1->hasFocus()) << "Tab moved the focus to "
                                                   << QApplication::focusWidget()->metaObject()->className();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_TRUE(form->PageControl1->hasFocus());
    }
}

} // namespace
