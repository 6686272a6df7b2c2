// The commands of the ZQM format toolbar, the font toolbar's combo boxes,
// the symbol bar and the post-format menu, as tables of data run through
// the three insertion sequences.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <span>

class EditorArea;
struct RegionalSettings;

namespace markup {

enum class Sequence { Wrap, Insert, Append };

// One command: a wrap with opening and closing text, an insert of a fixed
// text, or an append of one line. Texts are CP950 bytes.
struct Command
{
    Sequence sequence;
    QByteArray first;  // opening text, inserted text or appended line
    QByteArray second; // closing text (wrap only)
};

void run(EditorArea &editor, const Command &command);

// The ZQM format toolbar, buttons 1 to 14.
const Command &formatButton(int button);

// The font toolbar: which combo box, and the seven pieces around the
// selection built from its text.
enum class ComboTag { Font, Size, Colour };
void wrapWithComboTag(EditorArea &editor, ComboTag tag, const QString &comboText);

// The symbol bar, buttons 25 to 46 (by button number).
const Command &symbolButton(int button);
// The custom symbol: nothing at all when the text is empty.
void insertCustomSymbol(EditorArea &editor, const QString &text);

// The post-format menu: the skeleton items by menu item number (33, 34, 35,
// 36, 41) give their heading lines.
std::span<const QByteArray> skeletonLines(int item);
void appendSkeleton(EditorArea &editor, int item);
// The posting-time line for a moment under given regional settings.
QByteArray postingTimeLine(const QDateTime &when, const RegionalSettings &settings);
void appendPostingTime(EditorArea &editor);

} // namespace markup
