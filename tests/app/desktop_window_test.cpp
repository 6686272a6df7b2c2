// The main window among the desktop's tools: screen readers, the keyboard,
// files dropped from a file manager, dark themes and Qt's own dialogs.
#include "app/translations.h"
#include "resources/icons.h"
#include "support/mainwindow.h"

#include <QAccessible>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUrl>

#include <functional>
#include <map>

namespace {

using Desktop = MainWindow;

QAccessibleInterface *accessible(QWidget *w)
{
    return QAccessible::queryAccessibleInterface(w);
}

TEST_F(Desktop, ControlsHaveAccessibleNames)
{
    struct Row
    {
        const char *what;
        QWidget *widget;
        QString name;
        QString value; // empty: not checked
    };
    const Row rows[] = {
        {"font box", form->ComboBox1, QStringLiteral("字型"), QStringLiteral("Arial")},
        {"size box", form->ComboBox2, QStringLiteral("大小"), QStringLiteral("1")},
        {"colour box", form->ComboBox3, QStringLiteral("顏色"), QStringLiteral("black")},
        {"editor area", form->Memo1, QStringLiteral("編輯區"), {}},
        {"custom-symbol field", form->Edit1, QStringLiteral("自訂："), {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        QAccessibleInterface *iface = accessible(row.widget);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->text(QAccessible::Name), row.name);
        if (!row.value.isEmpty()) {
            EXPECT_EQ(iface->text(QAccessible::Value), row.value);
        }
    }
    // The value follows what the box shows.
    form->ComboBox3->setEditText(QStringLiteral("red"));
    EXPECT_EQ(accessible(form->ComboBox3)->text(QAccessible::Value), QStringLiteral("red"));
    EXPECT_EQ(accessible(form->ComboBox3)->text(QAccessible::Name), QStringLiteral("顏色"));

    // The field is tied to its label.
    bool labelled = false;
    for (const auto &[other, relation] : accessible(form->Edit1)->relations(QAccessible::Label))
        labelled |= other->object() == form->Label2;
    EXPECT_TRUE(labelled);
}

TEST_F(Desktop, SymbolButtonsSayTheirSymbolAndWhatItIs)
{
    QSet<QString> descriptions;
    int buttons = 0;
    for (TSpeedButton *b : form->Panel4->findChildren<TSpeedButton *>(Qt::FindDirectChildrenOnly)) {
        SCOPED_TRACE(b->objectName().toStdString());
        ++buttons;
        QAccessibleInterface *iface = accessible(b);
        EXPECT_EQ(iface->text(QAccessible::Name), b->text());
        const QString description = iface->text(QAccessible::Description);
        EXPECT_TRUE(description.startsWith(QStringLiteral("插入"))) << description.toStdString();
        descriptions.insert(description);
    }
    EXPECT_EQ(buttons, 22);
    EXPECT_EQ(descriptions.size(), 22) << "each symbol is described apart";
}

TEST_F(Desktop, CtrlTabLeavesTheEditorAreaWhileTabInsertsATab)
{
    struct Row
    {
        const char *keys;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget *goesTo; // null: the focus stays in the editor
    };
    const Row rows[] = {
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, form->ComboBox2},
        {"Ctrl+Shift+Tab", Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, form->Edit1},
        {"Ctrl+Shift+Tab as the X server sends it", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier,
         form->Edit1},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.keys);
        setText("ab");
        focusEditor();
        ASSERT_TRUE(form->Memo1->hasFocus());
        QTest::keyClick(form->Memo1, row.key, row.modifiers);
        QApplication::processEvents();
        if (row.goesTo) {
            EXPECT_EQ(QApplication::focusWidget(), row.goesTo);
            EXPECT_EQ(memo().text(), QByteArray("ab"));
        } else {
            EXPECT_TRUE(form->Memo1->hasFocus());
            EXPECT_EQ(memo().text(), QByteArray("\tab"));
        }
    }
}

class Drops : public MainWindow
{
protected:
    // Drops `data` on the editor area as a file manager or another program does.
    void drop(QMimeData *data)
    {
        QWidget *target = form->Memo1->viewport();
        const QPoint at(20, 10);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted()) << "the editor area refuses the drag";
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        QApplication::processEvents();
        delete data;
    }
    QMimeData *files(const QStringList &paths)
    {
        auto *data = new QMimeData;
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        return data;
    }
    QString write(const QString &name, const QString &text)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cp950::fromUnicode(text));
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(Drops, ADroppedFileOpensAsTheOpenCommandOpensIt)
{
    const QString first = write(QStringLiteral("甲.txt"), QStringLiteral("第一個\r\n"));
    const QString second = write(QStringLiteral("乙.txt"), QStringLiteral("第二個\r\n"));
    drop(files({first, second}));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Plumora 3.0--甲.txt"));
    EXPECT_EQ(form->currentFile(), std::optional<QString>(first));
    EXPECT_EQ(memo().text(), cp950::fromUnicode(QStringLiteral("第一個\r\n")));
    EXPECT_FALSE(memo().isModified());
    EXPECT_TRUE(prompter.boxes().empty());
}

TEST_F(Drops, ChangedTextIsAskedAboutFirst)
{
    const QString path = write(QStringLiteral("post.txt"), QStringLiteral("新的\r\n"));
    setText("changed");
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "OK" : "Cancel");
        prompter.clear();
        prompter.confirmations.push_back(answer);
        drop(files({path}));
        ASSERT_EQ(prompter.boxes().size(), 1u);
        EXPECT_EQ(prompter.lastBox()->text, QStringLiteral("未存檔！是否繼續？"));
        EXPECT_EQ(prompter.lastBox()->caption, QStringLiteral("開啟舊檔-確認視窗"));
        EXPECT_EQ(memo().text(), answer ? cp950::fromUnicode(QStringLiteral("新的\r\n")) : QByteArray("changed"));
        EXPECT_EQ(form->currentFile().has_value(), answer);
    }
}

TEST_F(Drops, AFileThatCannotBeReadShowsTheOpenCommandsError)
{
    const QString missing = dir.filePath(QStringLiteral("gone.txt"));
    drop(files({missing}));
    ASSERT_EQ(prompter.boxes().size(), 1u);
    EXPECT_EQ(prompter.lastBox()->text, QStringLiteral("Cannot open file ") + missing + u'.');
    EXPECT_EQ(prompter.lastBox()->caption, QStringLiteral("Plumora 3.0"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Plumora 3.0--未命名"));
}

TEST_F(Drops, DroppedTextAndLinksAreStillInserted)
{
    struct Row
    {
        const char *what;
        std::function<QMimeData *()> data;
        QByteArray inserted;
    };
    const Row rows[] = {
        {"text", [] { auto *d = new QMimeData; d->setText(QStringLiteral("字")); return d; },
         cp950::fromUnicode(QStringLiteral("字"))},
        {"a web link with its text",
         [] {
             auto *d = new QMimeData;
             d->setUrls({QUrl(QStringLiteral("https://example.org/"))});
             d->setText(QStringLiteral("https://example.org/"));
             return d;
         },
         QByteArray("https://example.org/")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        form->Memo1->clearText();
        drop(row.data());
        EXPECT_EQ(memo().text(), row.inserted);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Plumora 3.0--未命名"));
    }
}

// The background of a picture (its most common colour) and its ink: for a
// glyph the most common other colour (its drawn parts; the edges are fewer),
// for text the one that stands out most (its strokes' cores; small text is
// mostly smoothed edges).
enum class Ink { Glyph, Text };
std::pair<QColor, QColor> inkAndBackground(const QImage &picture, Ink kind)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y) | 0xff000000u];
    const auto byCount = [](const auto &a, const auto &b) { return a.second < b.second; };
    const QColor background(std::max_element(counts.begin(), counts.end(), byCount)->first);
    QColor ink = background;
    int inkCount = 0;
    for (const auto &[rgb, count] : counts) {
        const QColor c(rgb);
        if (c == background)
            continue;
        const bool better = kind == Ink::Glyph ? count > inkCount
                                               : contrastRatio(c, background) > contrastRatio(ink, background);
        if (better) {
            ink = c;
            inkCount = count;
        }
    }
    return {ink, background};
}

QPalette darkPalette()
{
    QPalette p;
    const QColor window(53, 53, 53), base(42, 42, 42);
    for (const auto role : {QPalette::Window, QPalette::Button})
        p.setColor(role, window);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text, QPalette::BrightText})
        p.setColor(role, Qt::white);
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    return p;
}

class Themes : public MainWindow
{
protected:
    void SetUp() override
    {
        m_style = QApplication::style()->name();
        m_palette = QApplication::palette();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        MainWindow::SetUp();
    }
    void TearDown() override
    {
        MainWindow::TearDown();
        QApplication::setStyle(QStyleFactory::create(m_style));
        QApplication::setPalette(m_palette);
    }

private:
    QString m_style;
    QPalette m_palette;
};

TEST_F(Themes, OneColourGlyphsAndTheSymbolBarLabelStayLegible)
{
    struct Control
    {
        const char *what;
        QWidget *widget;
        Ink ink;
    };
    const Control controls[] = {
        {"bold", form->SpeedButton1, Ink::Glyph},          {"italic", form->SpeedButton2, Ink::Glyph},
        {"strike", form->SpeedButton4, Ink::Glyph},        {"left", form->SpeedButton5, Ink::Glyph},
        {"centre", form->SpeedButton6, Ink::Glyph},        {"right", form->SpeedButton7, Ink::Glyph},
        {"code", form->SpeedButton12, Ink::Glyph},         {"list", form->SpeedButton14, Ink::Glyph},
        {"symbol bar label", form->Label1, Ink::Text},     {"custom label", form->Label2, Ink::Text},
    };
    const std::pair<const char *, QPalette> themes[] = {
        {"dark", darkPalette()},
        {"light", QApplication::style()->standardPalette()},
        {"dark again", darkPalette()},
    };
    for (const auto &[theme, palette] : themes) {
        SCOPED_TRACE(theme);
        QApplication::setPalette(palette);
        QApplication::processEvents();
        for (const Control &c : controls) {
            SCOPED_TRACE(c.what);
            const auto [ink, background] = inkAndBackground(c.widget->grab().toImage(), c.ink);
            // The contrast asked of graphics and large text; the labels'
            // own teal reaches it on a light window.
            EXPECT_GE(contrastRatio(ink, background), 3.0)
                << "ink " << ink.name().toStdString() << " on " << background.name().toStdString();
        }
    }
    // Coloured parts keep their colours: the red bar of the strike glyph.
    QApplication::setPalette(darkPalette());
    const QImage strike = form->SpeedButton4->grab().toImage();
    bool red = false;
    for (int y = 0; y < strike.height(); ++y)
        for (int x = 0; x < strike.width(); ++x)
            red |= strike.pixel(x, y) == QColor(0xe5, 0x39, 0x35).rgb();
    EXPECT_TRUE(red);
}

TEST(QtTranslations, QtsOwnDialogsSpeakTraditionalChinese)
{
    QTranslator *translations = installQtTranslations();
    ASSERT_NE(translations, nullptr) << "Qt's zh_TW translations (qt6-translations-l10n) are not installed";
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("t"), QStringLiteral("t"), QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("確定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList texts;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        texts << label->text();
    for (const QPushButton *button : dialog.findChildren<QPushButton *>())
        texts << button->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("開啟(&O)")) || texts.contains(QStringLiteral("開啟")))
        << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("取消"))) << texts.join(u'|').toStdString();

    QCoreApplication::removeTranslator(translations);
    delete translations;
}

} // namespace
