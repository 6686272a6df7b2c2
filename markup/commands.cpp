#include "markup/commands.h"

#include "markup/insertion.h"
#include "markup/posttime.h"
#include "text/codepage.h"
#include "text/editorarea.h"

#include <array>
#include <map>
#include <vector>

namespace markup {
namespace {

QByteArray big5(const char *utf8) { return cp950::fromUnicode(QString::fromUtf8(utf8)); }

const std::map<int, Command> &formatButtons()
{
    static const std::map<int, Command> table{
        {1, {Sequence::Wrap, "[b]", "[/b]"}},
        {2, {Sequence::Wrap, "[i]", "[/i]"}},
        {3, {Sequence::Wrap, "[u]", "[/u]"}},
        {4, {Sequence::Wrap, "[s]", "[/s]"}},
        {5, {Sequence::Wrap, "[left]", "[/left]"}},
        {6, {Sequence::Wrap, "[center]", "[/center]"}},
        {7, {Sequence::Wrap, "[right]", "[/right]"}},
        {8, {Sequence::Append, "[hr]", {}}},
        {9, {Sequence::Insert, big5("[url=\"這裡輸入網址\"]請輸入超連結文字[/url]"), {}}},
        {10, {Sequence::Insert, big5("[url=\"mailto:請輸入電子信箱\"]請輸入簡短稱呼[/url]"), {}}},
        {11, {Sequence::Insert, big5("[img]請輸入圖片網址[/img]"), {}}},
        {12, {Sequence::Wrap, "[code]", "[/code]"}},
        {13, {Sequence::Wrap, "[quote]", "[/quote]"}},
        {14, {Sequence::Append,
              big5("[list][*]這裡填入項目文字[/*][*]這裡填入項目文字[/*][*]這裡填入項目文字[/*][/list]"), {}}},
    };
    return table;
}

// Each symbol's Big5 bytes, written out so the table reads as the code page.
const std::map<int, Command> &symbols()
{
    static const std::map<int, Command> table{
        {25, {Sequence::Wrap, "\xA1\x69", "\xA1\x6A"}}, // 【 】
        {26, {Sequence::Wrap, "\xA1\x75", "\xA1\x76"}}, // 「 」
        {27, {Sequence::Wrap, "\xA1\x79", "\xA1\x7A"}}, // 『 』
        {28, {Sequence::Wrap, "\xA1\x71", "\xA1\x72"}}, // 〈 〉
        {29, {Sequence::Wrap, "\xA1\x6D", "\xA1\x6E"}}, // 《 》
        {30, {Sequence::Wrap, "\xA1\x65", "\xA1\x66"}}, // 〔 〕
        {31, {Sequence::Wrap, "\xA1\x61", "\xA1\x62"}}, // ｛ ｝
        {32, {Sequence::Wrap, "( ", " )"}},
        {33, {Sequence::Wrap, "[", "]"}},
        {34, {Sequence::Insert, "\xA1\xF6", {}}}, // ←
        {35, {Sequence::Insert, "\xA1\xF7", {}}}, // →
        {36, {Sequence::Insert, "\xA1\xB4", {}}}, // ●
        {41, {Sequence::Insert, "\xA1\xB3", {}}}, // ○
        {37, {Sequence::Insert, "\xA1\xB9", {}}}, // ★
        {38, {Sequence::Insert, "\xA1\xB8", {}}}, // ☆
        {39, {Sequence::Insert, "\xA1\xBD", {}}}, // ■
        {40, {Sequence::Insert, "\xA1\xBC", {}}}, // □
        {42, {Sequence::Insert, "\xA1\x41", {}}}, // ，
        {43, {Sequence::Insert, "\xA1\x43", {}}}, // 。
        {44, {Sequence::Insert, "\xA1\x53", {}}}, // ﹖ U+FE56, the small question mark
        {45, {Sequence::Insert, "\xA1\xB0", {}}}, // ※
        {46, {Sequence::Insert, "\xA2\x49", {}}}, // ＠ U+FF20
    };
    return table;
}

const std::map<int, std::vector<QByteArray>> &skeletons()
{
    static const std::map<int, std::vector<QByteArray>> table{
        {33, {big5("【主題】"), big5("【內文】")}},
        {34, {big5("【問題】"), big5("【期望】"), big5("【內文】")}},
        {36, {big5("【範例】"), big5("【說明】")}},
        {35, {big5("【轉貼來源】"), big5("【內文說明】")}},
        {41, {big5("【文章】"), big5("【作者】"), big5("【內文】")}},
    };
    return table;
}

} // namespace

void run(EditorArea &editor, const Command &c)
{
    switch (c.sequence) {
    case Sequence::Wrap: wrap(editor, c.first, c.second); break;
    case Sequence::Insert: insert(editor, c.first); break;
    case Sequence::Append: append(editor, c.first); break;
    }
}

const Command &formatButton(int button) { return formatButtons().at(button); }

const Command &symbolButton(int button) { return symbols().at(button); }

void wrapWithComboTag(EditorArea &editor, ComboTag tag, const QString &comboText)
{
    // Seven pieces: piece 1, T, "] ", the selection, piece 5, T, "] ".
    struct Pieces { const char *open; const char *close; };
    static const std::array<Pieces, 3> pieces{{{"[font=", "[/font="}, {"[size=", "[/size="}, {" [", "[/"}}};
    const Pieces &p = pieces[static_cast<std::size_t>(tag)];
    const QByteArray t = cp950::fromUnicode(comboText);
    wrap(editor, p.open + t + "] ", p.close + t + "] ");
}

void insertCustomSymbol(EditorArea &editor, const QString &text)
{
    if (text.isEmpty())
        return;
    insert(editor, cp950::fromUnicode(text));
}

std::span<const QByteArray> skeletonLines(int item) { return skeletons().at(item); }

void appendSkeleton(EditorArea &editor, int item)
{
    for (const QByteArray &line : skeletonLines(item))
        append(editor, line);
}

QByteArray postingTimeLine(const QDateTime &when, const RegionalSettings &settings)
{
    return big5("發表時間：") + cp950::fromUnicode(formatDateTime(when, settings));
}

void appendPostingTime(EditorArea &editor)
{
    append(editor, postingTimeLine(QDateTime::currentDateTime(), systemRegionalSettings()));
}

} // namespace markup
