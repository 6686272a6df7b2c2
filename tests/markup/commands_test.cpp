#include "markup/commands.h"
#include "markup/posttime.h"
#include "text/codepage.h"
#include "text/editorarea.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

QByteArray big5(const char *utf8) { return cp950::fromUnicode(QString::fromUtf8(utf8)); }

// The text every wrap and insert case starts from: "ab甲cd" CR LF "ef".
const QByteArray kText = big5("ab甲cd\r\nef");

struct Selection { const char *name; EditorArea::Pos start, length; };
const Selection kSelections[] = {{"empty", 2, 0}, {"inside a line", 2, 2}, {"across lines", 4, 6}};

struct Expected { QByteArray text; EditorArea::Pos caret; };

Expected wrapped(const Selection &s, const QByteArray &open, const QByteArray &close)
{
    const QByteArray before = kText.left(s.start), sel = kText.mid(s.start, s.length),
                     after = kText.mid(s.start + s.length);
    return {before + open + sel + close + after, before.size() + open.size() + sel.size() + close.size()};
}

Expected inserted(const Selection &s, const QByteArray &text)
{
    return {kText.left(s.start) + text + kText.mid(s.start + s.length), s.start + text.size()};
}

class Commands : public ::testing::Test
{
protected:
    void SetUp() override { e.resize(400, 300); }
    void start(const Selection &s)
    {
        e.setText(kText);
        e.select(s.start, s.length);
    }
    void expect(const Expected &x)
    {
        EXPECT_EQ(e.text(), x.text);
        EXPECT_EQ(e.selStart(), x.caret);
        EXPECT_EQ(e.selLength(), 0);
    }
    EditorArea e;
};

} // namespace

TEST_F(Commands, TagsWrapOrInsert)
{
    using T = markup::Tags;
    struct Row { markup::Command T::*tag; const char *first; const char *second; };
    const Row rows[] = {
        {&T::bold, "[b]", "[/b]"},          {&T::italic, "[i]", "[/i]"},
        {&T::underline, "[u]", "[/u]"},     {&T::strikeThrough, "[s]", "[/s]"},
        {&T::alignLeft, "[left]", "[/left]"}, {&T::centre, "[center]", "[/center]"},
        {&T::alignRight, "[right]", "[/right]"}, {&T::keepLayout, "[code]", "[/code]"},
        {&T::quotation, "[quote]", "[/quote]"},
        {&T::hyperlink, "[url=\"這裡輸入網址\"]請輸入超連結文字[/url]", nullptr},
        {&T::emailLink, "[url=\"mailto:請輸入電子信箱\"]請輸入簡短稱呼[/url]", nullptr},
        {&T::image, "[img]請輸入圖片網址[/img]", nullptr},
    };
    for (const Row &r : rows) {
        for (const Selection &s : kSelections) {
            SCOPED_TRACE(::testing::Message() << r.first << ", " << s.name);
            start(s);
            markup::run(e, markup::tags().*r.tag);
            expect(r.second ? wrapped(s, big5(r.first), big5(r.second)) : inserted(s, big5(r.first)));
        }
    }
}

TEST_F(Commands, AppendCommandsLeaveTheSelectedTextAndGoToTheEnd)
{
    const QByteArray list = big5("[list][*]這裡填入項目文字[/*][*]這裡填入項目文字[/*][*]這裡填入項目文字[/*][/list]");
    struct Row { const markup::Command &command; QByteArray line; const char *before; };
    const markup::Command &rule = markup::tags().horizontalRule, &items = markup::tags().list;
    const Row rows[] = {
        {rule, "[hr]", ""}, {rule, "[hr]", "text\r\n"}, {rule, "[hr]", "text"},
        {items, list, ""},  {items, list, "a word b"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message() << r.line.left(6).constData() << " on \"" << r.before << "\"");
        e.setText(r.before);
        e.select(2, e.length() > 3 ? 4 : 0);
        markup::run(e, r.command);
        const QByteArray b(r.before);
        const QByteArray x = (b.isEmpty() || b.endsWith("\r\n")) ? b + r.line + "\r\n" : b + "\r\n" + r.line;
        expect({x, x.size()});
    }
}

TEST_F(Commands, ComboTagsCarryTheTextAndTheirBlanks)
{
    struct Row { markup::ComboTag tag; const char *text; const char *open; const char *close; };
    const Row rows[] = {
        {markup::ComboTag::Font, "Arial", "[font=Arial] ", "[/font=Arial] "},
        {markup::ComboTag::Size, "3", "[size=3] ", "[/size=3] "},
        {markup::ComboTag::Colour, "red", " [red] ", "[/red] "},
        {markup::ComboTag::Font, "", "[font=] ", "[/font=] "},
        {markup::ComboTag::Colour, "", " [] ", "[/] "},
    };
    for (const Row &r : rows) {
        for (const Selection &s : kSelections) {
            SCOPED_TRACE(::testing::Message() << r.open << ", " << s.name);
            start(s);
            markup::wrapWithComboTag(e, r.tag, QString::fromUtf8(r.text));
            expect(wrapped(s, r.open, r.close));
        }
    }
}

TEST_F(Commands, TypingAFontNameWrapsOnEveryEdit)
{
    e.setText("");
    // Every change of the field's text wraps anew, with the text as it
    // stands: completed, partly typed or empty.
    for (const char *field : {"V", "Verdana", "Ve", "Verdana", ""})
        markup::wrapWithComboTag(e, markup::ComboTag::Font, QString::fromLatin1(field));
    EXPECT_EQ(e.text(), QByteArray("[font=V] [/font=V] [font=Verdana] [/font=Verdana] [font=Ve] [/font=Ve] "
                                   "[font=Verdana] [/font=Verdana] [font=] [/font=] "));
}

TEST_F(Commands, SymbolsHaveTheirBig5Bytes)
{
    using S = markup::Symbols;
    struct Row { markup::Command S::*symbol; const char *first; const char *second; };
    const Row rows[] = {
        {&S::lenticularBrackets, "\xA1\x69", "\xA1\x6A"},    {&S::cornerBrackets, "\xA1\x75", "\xA1\x76"},
        {&S::whiteCornerBrackets, "\xA1\x79", "\xA1\x7A"},   {&S::angleBrackets, "\xA1\x71", "\xA1\x72"},
        {&S::doubleAngleBrackets, "\xA1\x6D", "\xA1\x6E"},   {&S::tortoiseShellBrackets, "\xA1\x65", "\xA1\x66"},
        {&S::curlyBrackets, "\xA1\x61", "\xA1\x62"},         {&S::parentheses, "( ", " )"},
        {&S::squareBrackets, "[", "]"},                       {&S::leftArrow, "\xA1\xF6", nullptr},
        {&S::rightArrow, "\xA1\xF7", nullptr},                {&S::blackCircle, "\xA1\xB4", nullptr},
        {&S::whiteCircle, "\xA1\xB3", nullptr},               {&S::blackStar, "\xA1\xB9", nullptr},
        {&S::whiteStar, "\xA1\xB8", nullptr},                 {&S::blackSquare, "\xA1\xBD", nullptr},
        {&S::whiteSquare, "\xA1\xBC", nullptr},               {&S::comma, "\xA1\x41", nullptr},
        {&S::fullStop, "\xA1\x43", nullptr},                  {&S::smallQuestionMark, "\xA1\x53", nullptr},
        {&S::referenceMark, "\xA1\xB0", nullptr},             {&S::atSign, "\xA2\x49", nullptr},
    };
    for (const Row &r : rows) {
        for (const Selection &s : kSelections) {
            SCOPED_TRACE(::testing::Message() << cp950::toUnicode(r.first).toStdString() << ", " << s.name);
            start(s);
            markup::run(e, markup::symbols().*r.symbol);
            expect(r.second ? wrapped(s, r.first, r.second) : inserted(s, r.first));
        }
    }
    // The small question mark and the full-width at sign, as their captions show.
    EXPECT_EQ(cp950::toUnicode("\xA1\x53"), QString(QChar(0xFE56)));
    EXPECT_EQ(cp950::toUnicode("\xA2\x49"), QString(QChar(0xFF20)));
}

TEST_F(Commands, CustomSymbol)
{
    start(kSelections[1]);
    markup::insertCustomSymbol(e, QString());
    EXPECT_EQ(e.text(), kText);
    EXPECT_EQ(e.selStart(), 2);
    EXPECT_EQ(e.selLength(), 2);
    markup::insertCustomSymbol(e, QStringLiteral("☆彡"));
    markup::insertCustomSymbol(e, QStringLiteral("☆彡"));
    expect(inserted(kSelections[1], big5("☆彡☆彡")));
}

TEST_F(Commands, SkeletonsFollowTheTextEnd)
{
    const markup::Skeletons &k = markup::skeletons();
    e.setText("");
    markup::run(e, k.question);
    expect({big5("【問題】\r\n【期望】\r\n【內文】\r\n"), big5("【問題】\r\n【期望】\r\n【內文】\r\n").size()});
    e.setText("post");
    e.select(0, 2);
    markup::run(e, k.example);
    expect({"post" + big5("\r\n【範例】\r\n【說明】"), 4 + big5("\r\n【範例】\r\n【說明】").size()});
    struct Row { const markup::Command &skeleton; const char *lines; };
    const Row rows[] = {{k.custom, "【主題】\r\n【內文】\r\n"}, {k.repost, "【轉貼來源】\r\n【內文說明】\r\n"},
                        {k.newsletter, "【文章】\r\n【作者】\r\n【內文】\r\n"}};
    for (const Row &r : rows) {
        e.setText("");
        markup::run(e, r.skeleton);
        EXPECT_EQ(e.text(), big5(r.lines)) << r.lines;
    }
}

TEST_F(Commands, PostingTimeLine)
{
    RegionalSettings s;
    s.shortDatePattern = QStringLiteral("yyyy/M/d");
    s.dateSeparator = QStringLiteral("/");
    s.timeSeparator = QStringLiteral(":");
    s.twelveHourClock = false;
    s.leadingZeroHours = true;
    const QDateTime t(QDate(2026, 12, 16), QTime(9, 5, 7));
    EXPECT_EQ(markup::postingTimeLine(t, s), big5("發表時間：2026/12/16 09:05:07"));
    EXPECT_EQ(markup::postingTimeLine(QDateTime(QDate(2026, 1, 2), QTime(0, 0)), s), big5("發表時間：2026/1/2"));
}

// The ten pairs that share their character with another pair keep their
// bytes when a command wraps a selection holding them.
TEST_F(Commands, WrappingKeepsTheBytesOfSharedPairs)
{
    const QByteArray text("a\xF9\xFA" "b\xA2\xA4\r\n\xA2\xCE" "c");
    e.loadText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    e.select(1, 9);
    markup::run(e, markup::tags().bold);
    EXPECT_EQ(e.text(), QByteArray("a[b]\xF9\xFA" "b\xA2\xA4\r\n\xA2\xCE[/b]c"));
    e.select(4, 9);
    markup::wrapWithComboTag(e, markup::ComboTag::Colour, QStringLiteral("red"));
    EXPECT_EQ(e.text(), QByteArray("a[b] [red] \xF9\xFA" "b\xA2\xA4\r\n\xA2\xCE[/red] [/b]c"));
}
