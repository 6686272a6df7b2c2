// What the markup, symbol and post-format commands write, named by what they
// mean: the ZQM tags, the bracket pairs and symbols, the post skeletons. Each
// is data for one of the three insertion sequences; the window binds its
// controls to them.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

class EditorArea;
struct RegionalSettings;

namespace markup {

enum class Sequence { Wrap, Insert, Append };

// What one command writes, in CP950 bytes: for a wrap the opening and the
// closing text, for an insert its one text, for an append its lines in order.
struct Command
{
    Sequence sequence;
    std::vector<QByteArray> texts;
};

void run(EditorArea &editor, const Command &command);

// The ZQM tags of the format toolbar.
struct Tags
{
    Command bold, italic, underline, strikeThrough;
    Command alignLeft, centre, alignRight;
    Command horizontalRule;
    Command hyperlink, emailLink, image; // templates whose placeholders the user types over
    Command keepLayout, quotation;
    Command list; // a list of three placeholder items, on one line
};
const Tags &tags();

// The symbol bar: bracket pairs wrap the selection, single symbols replace it.
struct Symbols
{
    Command lenticularBrackets, cornerBrackets, whiteCornerBrackets, angleBrackets, doubleAngleBrackets,
        tortoiseShellBrackets, curlyBrackets;
    Command parentheses;    // "( " and " )": a blank inside each parenthesis
    Command squareBrackets; // "[" and "]", tight against the text
    Command leftArrow, rightArrow, blackCircle, whiteCircle, blackStar, whiteStar, blackSquare, whiteSquare;
    Command comma, fullStop;
    Command smallQuestionMark; // U+FE56, not the full-width question mark
    Command referenceMark;
    Command atSign; // the full-width U+FF20
};
const Symbols &symbols();

// The post-format menu's skeletons: section headings appended line by line.
struct Skeletons
{
    Command custom;     // subject, body
    Command question;   // question, expectation, body
    Command example;    // example, explanation
    Command repost;     // source, explanation of the text
    Command newsletter; // article, author, body
};
const Skeletons &skeletons();

// The font toolbar's tags around the selection, built from a combo box's
// text T: "[font=T] ", "[size=T] " or " [T] " before it and "[/font=T] ",
// "[/size=T] " or "[/T] " after it.
enum class ComboTag { Font, Size, Colour };
void wrapWithComboTag(EditorArea &editor, ComboTag tag, const QString &comboText);

// The custom symbol: nothing at all when the text is empty.
void insertCustomSymbol(EditorArea &editor, const QString &text);

// The posting-time line for a moment under given regional settings.
QByteArray postingTimeLine(const QDateTime &when, const RegionalSettings &settings);
void appendPostingTime(EditorArea &editor);

} // namespace markup
