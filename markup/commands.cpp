/*
 * Defines the commands as tables of CP950 bytes and carries them out on an editor. tags(),
 * symbols() and skeletons() each return a table built once; run() picks the insertion sequence of
 * a command and converts its bytes with the editor's fromCp950() before writing them. Text known
 * only at run time, from a combo box or the custom symbol, skips the tables and goes through the
 * editor's encode() instead.
 */
#include "markup/commands.h"

#include "markup/insertion.h"
#include "markup/posttime.h"
#include "text/codepage.h"
#include "text/editorarea.h"

#include <array>
#include <initializer_list>
#include <utility>

namespace markup {
namespace {

// For literals with Chinese text, which are UTF-8 in the source; plain ASCII tags have the same
// bytes in CP950 and are passed as they are.
QByteArray big5(const char *utf8) { return cp950::fromUnicode(QString::fromUtf8(utf8)); }

// The order matters: run() takes the first text as the opening and the second as the closing one.
Command wrapIn(QByteArray open, QByteArray close) { return {Sequence::Wrap, {std::move(open), std::move(close)}}; }
Command insertText(QByteArray text) { return {Sequence::Insert, {std::move(text)}}; }
Command appendLines(std::initializer_list<const char *> utf8Lines)
{
    Command c{Sequence::Append, {}};
    for (const char *line : utf8Lines)
        c.texts.push_back(big5(line));
    return c;
}

} // namespace

const Tags &tags()
{
    // Built on the first call and kept until the program ends, so references to its commands stay
    // valid. The initialisers must follow the order of the members in Tags.
    static const Tags t{
        .bold = wrapIn("[b]", "[/b]"),
        .italic = wrapIn("[i]", "[/i]"),
        .underline = wrapIn("[u]", "[/u]"),
        .strikeThrough = wrapIn("[s]", "[/s]"),
        .alignLeft = wrapIn("[left]", "[/left]"),
        .centre = wrapIn("[center]", "[/center]"),
        .alignRight = wrapIn("[right]", "[/right]"),
        .horizontalRule = appendLines({"[hr]"}),
        .hyperlink = insertText(big5("[url=\"這裡輸入網址\"]請輸入超連結文字[/url]")),
        .emailLink = insertText(big5("[url=\"mailto:請輸入電子信箱\"]請輸入簡短稱呼[/url]")),
        .image = insertText(big5("[img]請輸入圖片網址[/img]")),
        .keepLayout = wrapIn("[code]", "[/code]"),
        .quotation = wrapIn("[quote]", "[/quote]"),
        .list = appendLines({"[list][*]這裡填入項目文字[/*][*]這裡填入項目文字[/*][*]這裡填入項目文字[/*][/list]"}),
    };
    return t;
}

// Each symbol's Big5 bytes, written out so the table reads as the code page.
const Symbols &symbols()
{
    static const Symbols s{
        .lenticularBrackets = wrapIn("\xA1\x69", "\xA1\x6A"),    // 【 】
        .cornerBrackets = wrapIn("\xA1\x75", "\xA1\x76"),        // 「 」
        .whiteCornerBrackets = wrapIn("\xA1\x79", "\xA1\x7A"),   // 『 』
        .angleBrackets = wrapIn("\xA1\x71", "\xA1\x72"),         // 〈 〉
        .doubleAngleBrackets = wrapIn("\xA1\x6D", "\xA1\x6E"),   // 《 》
        .tortoiseShellBrackets = wrapIn("\xA1\x65", "\xA1\x66"), // 〔 〕
        .curlyBrackets = wrapIn("\xA1\x61", "\xA1\x62"),         // ｛ ｝
        .parentheses = wrapIn("( ", " )"),
        .squareBrackets = wrapIn("[", "]"),
        .leftArrow = insertText("\xA1\xF6"),         // ←
        .rightArrow = insertText("\xA1\xF7"),        // →
        .blackCircle = insertText("\xA1\xB4"),       // ●
        .whiteCircle = insertText("\xA1\xB3"),       // ○
        .blackStar = insertText("\xA1\xB9"),         // ★
        .whiteStar = insertText("\xA1\xB8"),         // ☆
        .blackSquare = insertText("\xA1\xBD"),       // ■
        .whiteSquare = insertText("\xA1\xBC"),       // □
        .comma = insertText("\xA1\x41"),             // ，
        .fullStop = insertText("\xA1\x43"),          // 。
        .smallQuestionMark = insertText("\xA1\x53"), // ﹖
        .referenceMark = insertText("\xA1\xB0"),     // ※
        .atSign = insertText("\xA2\x49"),            // ＠
    };
    return s;
}

const Skeletons &skeletons()
{
    // Each string becomes a separate append() call in run(), so the order here is the order in the
    // post.
    static const Skeletons s{
        .custom = appendLines({"【主題】", "【內文】"}),
        .question = appendLines({"【問題】", "【期望】", "【內文】"}),
        .example = appendLines({"【範例】", "【說明】"}),
        .repost = appendLines({"【轉貼來源】", "【內文說明】"}),
        .newsletter = appendLines({"【文章】", "【作者】", "【內文】"}),
    };
    return s;
}

// at() throws if a command holds fewer texts than its sequence needs, where plain indexing would
// read past the end.
void run(EditorArea &editor, const Command &c)
{
    switch (c.sequence) {
    case Sequence::Wrap: wrap(editor, editor.fromCp950(c.texts.at(0)), editor.fromCp950(c.texts.at(1))); break;
    case Sequence::Insert: insert(editor, editor.fromCp950(c.texts.at(0))); break;
    case Sequence::Append:
        for (const QByteArray &line : c.texts)
            append(editor, editor.fromCp950(line));
        break;
    }
}

void wrapWithComboTag(EditorArea &editor, ComboTag tag, const QString &comboText)
{
    // Every tag ends in a blank, and the colour's opening tag also starts
    // with one: the converter reads these blanks as part of the tags.
    struct Tag { const char *open; const char *close; };
    // Indexed by the value of ComboTag, so the rows must stay in the order Font, Size, Colour.
    static const std::array<Tag, 3> forms{{{"[font=", "[/font="}, {"[size=", "[/size="}, {" [", "[/"}}};
    const Tag &f = forms[static_cast<std::size_t>(tag)];
    const QByteArray t = editor.encode(comboText);
    // Both ends get the same encoded text: Size with "3" gives "[size=3] " and "[/size=3] ",
    // Colour with "red" gives " [red] " and "[/red] ".
    wrap(editor, f.open + t + "] ", f.close + t + "] ");
}

void insertCustomSymbol(EditorArea &editor, const QString &text)
{
    // Returning here keeps an empty text from reaching insert(), which would otherwise act on the
    // selection.
    if (text.isEmpty())
        return;
    insert(editor, editor.encode(text));
}

// The result is CP950 whatever the editor uses; appendPostingTime() converts it. With the moment
// and settings passed in, the line depends on nothing but its arguments.
QByteArray postingTimeLine(const QDateTime &when, const RegionalSettings &settings)
{
    return big5("發表時間：") + cp950::fromUnicode(formatDateTime(when, settings));
}

void appendPostingTime(EditorArea &editor)
{
    // The clock and the regional settings are read anew at each call, so a changed system format
    // applies to the next line.
    append(editor, editor.fromCp950(postingTimeLine(QDateTime::currentDateTime(), systemRegionalSettings())));
}

} // namespace markup
