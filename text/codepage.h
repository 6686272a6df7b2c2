// The ANSI code page of the program: CP950 (Big5 with Microsoft's extensions).
//
// Every text the program keeps, saves, searches, converts or prints is a byte
// string in CP950. The editor widget underneath works in UTF-8, so this layer
// translates between the two, losslessly:
//  - a CP950 character that survives the round trip through ICU's
//    "windows-950" converter becomes its Unicode character;
//  - every other byte (a lone lead byte, an undefined pair, one of the ten
//    pairs that share their character with another pair, see SharedPair)
//    becomes a placeholder code point U+F0000 + byte, which encodes back to
//    exactly that byte.
// So decode followed by encode gives back the very same bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace cp950 {

// Lead bytes of the code page: 0x81 to 0xFE.
constexpr bool isLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
// Second bytes of a double-byte character: 0x40-0x7E and 0xA1-0xFE.
constexpr bool isTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE); }

// Placeholder code points for bytes that are not text in CP950.
constexpr char32_t kPlaceholderBase = 0xF0000;
constexpr bool isPlaceholder(char32_t c) { return c >= kPlaceholderBase && c <= kPlaceholderBase + 0xFF; }

// Byte length of the character that starts at text[i] (1 or 2). A lead byte
// followed by a second byte forms one character; anything else is one byte.
inline std::size_t charLength(std::string_view text, std::size_t i)
{
    const auto b = static_cast<unsigned char>(text[i]);
    if (isLeadByte(b) && i + 1 < text.size() && isTrailByte(static_cast<unsigned char>(text[i + 1])))
        return 2;
    return 1;
}

// Character starts of a whole text in one forward pass: result[i] is true
// when byte i begins a character. Use this instead of asking offset by offset.
std::vector<bool> characterStarts(std::string_view text);

// Whether offset begins a character (offset == size counts as a boundary).
// One forward pass up to the offset; for many queries use characterStarts.
bool beginsCharacter(std::string_view text, std::size_t offset);

// The rule of the Windows string routines: position p is the second byte of
// a double-byte character when the bytes right before it in the lead-byte
// range form a run of odd length. TrailByteTracker gives that answer for
// consecutive positions in O(1) each, so a scan never walks back.
class TrailByteTracker
{
public:
    // Call for every byte in order; afterwards isTrail() speaks of the next position.
    void feed(unsigned char b) { m_run = isLeadByte(b) ? m_run + 1 : 0; }
    bool nextIsTrail() const { return (m_run & 1) != 0; }
    void reset() { m_run = 0; }

private:
    std::size_t m_run = 0;
};

// CP950 bytes to UTF-8 (with placeholders), leaving line ends as they are.
// With normalizeLineEnds, CR LF, a lone CR and a lone LF all become CR LF.
QByteArray toUtf8(std::string_view cp950, bool normalizeLineEnds = false);

// Ten pairs share their character with another pair, the one that character
// encodes to: A2A4-A2A7, A2CC, A2CE and F9FA-F9FD (═ ╞ ╪ ╡ 十 卅 ╭ ╮ ╰ ╯).
// The plain decoding keeps them as placeholders, so that encoding gives the
// same bytes back. Decoded with a list of shared pairs, they become their
// character instead, and the list says where each one stands (UTF-8 offset
// in the result) and which pair it was, for the caller to keep.
struct SharedPair
{
    std::size_t utf8Offset;
    std::uint16_t code; // lead byte << 8 | second byte
};
QByteArray toUtf8(std::string_view cp950, bool normalizeLineEnds, std::vector<SharedPair> &shared);
// toUtf8 with line ends made CR LF, into out (whose room is reused, so a
// caller decoding part after part touches no fresh memory each time). lines
// gets the CP950 length of each line of the result, line end included (two
// bytes), the last entry the text after the last line end, possibly empty.
void toUtf8Lines(std::string_view cp950, QByteArray &out, std::vector<SharedPair> &shared,
                 std::vector<std::int64_t> &lines);
// The character of a shared pair (0 for every other code).
char16_t sharedPairCharacter(std::uint16_t code);
// UTF-8 (as held by the editor widget) to CP950. Characters that CP950 lacks
// become '?'; placeholders become their byte again.
QByteArray fromUtf8(std::string_view utf8);
// Puts each shared pair back in cp950, the fromUtf8() of utf8, where its
// character stands (marks in order of their UTF-8 offsets); both are two
// bytes, so nothing moves.
void restoreSharedPairs(std::string_view utf8, QByteArray &cp950, const std::vector<SharedPair> &marks);

QString toUnicode(std::string_view cp950);
// A character CP950 lacks takes its best-fit form where the code page has
// one (the fallbacks of ICU's windows-950 table: é becomes e, • becomes ‧, a
// no-break space a space), and becomes '?' where it has none. `changed`,
// when given, counts the characters that did so.
QByteArray fromUnicode(const QString &text, int *changed = nullptr);

// The text as CP950 holds it (see fromUnicode), so the text shown is
// exactly the text that will be saved.
QString representable(const QString &text, int *changed = nullptr);
bool canEncode(char32_t c);
// The CP950 code of c's best-fit form (< 0x100 a single byte), 0 for none.
std::uint16_t bestFit(char32_t c);

// Builds the conversion tables now, which the first conversion otherwise
// does (a few milliseconds, through ICU); from any thread, once or more.
void prepare();

// CP950 byte length of a UTF-8 text whose characters are all representable
// (the editor's own text). Fast: decides by the UTF-8 sequence length.
std::int64_t lengthOfUtf8(const char *utf8, std::size_t n);
inline std::int64_t lengthOfUtf8(std::string_view s) { return lengthOfUtf8(s.data(), s.size()); }

// UTF-8 offset inside `utf8` at which `cp950Offset` CP950 bytes have been
// covered. An offset inside a double-byte character rounds down to its start;
// an offset past the end gives n.
std::size_t utf8OffsetOf(const char *utf8, std::size_t n, std::int64_t cp950Offset);

} // namespace cp950
