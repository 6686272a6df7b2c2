#include "text/positionmap.h"

#include "text/codepage.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

using Length = PositionMap::Length;

// The document's length of a part of the widget's text: its CP950 bytes, or
// in a UTF-8 document its own bytes.
Length measure(bool unicode, const char *s, std::size_t n)
{
    return unicode ? static_cast<Length>(n) : cp950::lengthOfUtf8(s, n);
}

// Document lengths of the lines of a UTF-8 text, each with its line end (CR
// LF, lone CR or lone LF, the widget's own rule). The last entry is the text
// after the last line end, possibly empty.
std::vector<Length> lineLengths(bool unicode, const char *s, std::size_t n)
{
    std::vector<Length> out;
    std::size_t start = 0;
    while (start < n) {
        const auto *nl = static_cast<const char *>(std::memchr(s + start, '\n', n - start));
        const std::size_t end = nl ? static_cast<std::size_t>(nl - s) : n;
        std::size_t seg = start;
        // Lone CRs before the LF each end a line of their own.
        while (seg < end) {
            const auto *cr = static_cast<const char *>(std::memchr(s + seg, '\r', end - seg));
            if (!cr)
                break;
            const std::size_t c = static_cast<std::size_t>(cr - s);
            if (nl && c + 1 == end)
                break; // CR LF
            out.push_back(measure(unicode, s + seg, c + 1 - seg));
            seg = c + 1;
        }
        if (!nl) {
            out.push_back(measure(unicode, s + seg, n - seg));
            return out;
        }
        out.push_back(measure(unicode, s + seg, end + 1 - seg));
        start = end + 1;
    }
    out.push_back(0); // empty text, or the empty line after a final line end
    return out;
}

// Ordinary lines are scanned from their start; only lines far longer than
// any post's line get marks.
constexpr std::int64_t kMarkedLine = 64 * 1024;
constexpr std::int64_t kMarkStep = 16 * 1024;

} // namespace

PositionMap::PositionMap(const TextBuffer &buffer) : m_buffer(buffer) { rebuild(); }

void PositionMap::setUnicode(bool unicode)
{
    m_unicode = unicode;
    rebuild();
}

void PositionMap::rebuild()
{
    m_pending.kind = Pending::None;
    m_expectedLength = -1;
    m_expectedLines.clear();
    m_longLine = LongLine{};
    const std::int64_t n = m_buffer.length();
    m_index.assign(lineLengths(m_unicode, n ? m_buffer.range(0, n) : "", static_cast<std::size_t>(n)));
}

std::vector<Length> PositionMap::utf8LineLengths(const char *utf8, std::size_t n) { return lineLengths(true, utf8, n); }

void PositionMap::expectInsert(std::int64_t length, std::vector<Length> lines)
{
    m_expectedLength = length;
    m_expectedLines = std::move(lines);
}

void PositionMap::aboutToInsert(std::int64_t position, std::int64_t length)
{
    apply(); // the widget has finished the change before this one
    forgetCheckpointsFrom(position);
    m_pending = Pending{};
    m_pending.kind = Pending::Insert;
    m_pending.position = position;
    m_pending.length = length;
    m_pending.lineCountBefore = m_buffer.lineCount();
    if (m_expectedLength == length && !m_expectedLines.empty())
        m_pending.lines = std::move(m_expectedLines);
    m_expectedLength = -1;
    m_expectedLines.clear();
}

void PositionMap::aboutToRemove(std::int64_t position, std::int64_t length)
{
    apply();
    forgetCheckpointsFrom(position);
    m_expectedLength = -1;
    m_expectedLines.clear();
    Pending p;
    p.kind = Pending::Remove;
    p.position = position;
    p.length = length;
    p.lineCountBefore = m_buffer.lineCount();
    p.firstLine = m_buffer.lineOf(position);
    p.lastLine = m_buffer.lineOf(position + length);
    const char *removed = m_buffer.range(position, length);
    p.cp950Length = measure(m_unicode, removed, static_cast<std::size_t>(length));
    m_pending = p;
    // The text is gone once the map catches up: its listeners see it now.
    if (m_listener)
        m_listener({Change::Remove, position, length, removed});
}

void PositionMap::catchUp() const
{
    if (m_pending.kind != Pending::None)
        const_cast<PositionMap *>(this)->apply();
}

void PositionMap::apply()
{
    if (m_pending.kind == Pending::None)
        return;
    Pending p = std::move(m_pending);
    m_pending.kind = Pending::None;
    const int linesAdded = m_buffer.lineCount() - p.lineCountBefore;
    if (linesAdded != 0)
        m_longLine = LongLine{};
    if (p.kind == Pending::Remove) {
        if (linesAdded == -(p.lastLine - p.firstLine) && m_index.lineCount() > p.lastLine) {
            if (p.firstLine == p.lastLine) {
                m_index.addToLength(p.firstLine, -p.cp950Length);
            } else {
                const Length before = m_index.startOf(p.lastLine + 1) - m_index.startOf(p.firstLine);
                m_index.setLength(p.firstLine, before - p.cp950Length);
                m_index.removeLines(p.firstLine + 1, p.lastLine - p.firstLine);
            }
        } else {
            rebuild();
        }
        return;
    }
    const std::int64_t position = p.position, length = p.length;
    const char *inserted = m_buffer.range(position, length);
    std::vector<Length> segments =
        p.lines.empty() ? lineLengths(m_unicode, inserted, static_cast<std::size_t>(length)) : std::move(p.lines);
    const int line = m_buffer.lineOf(position);
    if (static_cast<int>(segments.size()) != linesAdded + 1
        || m_index.lineCount() + linesAdded != m_buffer.lineCount()) {
        rebuild();
    } else if (linesAdded == 0) {
        m_index.addToLength(line, segments[0]);
    } else {
        // The old line is split: its text before the insertion stays on it,
        // its text after moves to the last new line. Scan whichever part is
        // shorter and derive the other from the old length.
        const Length oldLength = m_index.lengthOf(line);
        const std::int64_t ls = m_buffer.lineStart(line);
        const std::int64_t prefix = position - ls;
        const std::int64_t suffixStart = position + length;
        const std::int64_t suffix = m_buffer.lineStart(line + linesAdded + 1) - suffixStart;
        Length cpPrefix, cpSuffix;
        if (prefix <= suffix) {
            cpPrefix = measure(m_unicode, m_buffer.range(ls, prefix), static_cast<std::size_t>(prefix));
            cpSuffix = oldLength - cpPrefix;
        } else {
            cpSuffix = measure(m_unicode, m_buffer.range(suffixStart, suffix), static_cast<std::size_t>(suffix));
            cpPrefix = oldLength - cpSuffix;
        }
        segments.front() += cpPrefix;
        segments.back() += cpSuffix;
        m_index.setLength(line, segments.front());
        m_index.insertLines(line + 1, std::vector<Length>(segments.begin() + 1, segments.end()));
    }
    if (m_listener)
        m_listener({Change::Insert, position, length, m_buffer.range(position, length)});
}

PositionMap::Checkpoint PositionMap::checkpointAtOrBefore(int line, std::int64_t ls, std::int64_t length,
                                                          std::int64_t utf8Offset, Length cp950Offset) const
{
    if (length < kMarkedLine)
        return {0, 0};
    LongLine &c = m_longLine;
    if (c.line != line || c.start != ls)
        c = LongLine{line, ls, {{0, 0}}};
    // Extend the marks as far as the position asked for.
    const char *text = nullptr;
    while (c.marks.back().utf8 + kMarkStep < length && c.marks.back().utf8 + kMarkStep <= utf8Offset
           && c.marks.back().cp950 < cp950Offset) {
        if (!text)
            text = m_buffer.range(ls, length);
        const Checkpoint last = c.marks.back();
        std::int64_t next = last.utf8 + kMarkStep;
        while (next < length && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next; // a mark stands on a character's first byte
        c.marks.push_back(
            {next, last.cp950 + measure(m_unicode, text + last.utf8, static_cast<std::size_t>(next - last.utf8))});
    }
    // The last mark at or before the position (by whichever measure is given).
    auto it = std::upper_bound(c.marks.begin(), c.marks.end(), std::make_pair(utf8Offset, cp950Offset),
                               [](const std::pair<std::int64_t, Length> &v, const Checkpoint &m) {
                                   return v.first < m.utf8 || v.second < m.cp950;
                               });
    return *(it - 1);
}

void PositionMap::forgetCheckpointsFrom(std::int64_t position)
{
    LongLine &c = m_longLine;
    if (c.line < 0)
        return;
    if (position < c.start) {
        c = LongLine{};
        return;
    }
    // Text before the change is unchanged, and so are the marks in it.
    while (c.marks.size() > 1 && c.start + c.marks.back().utf8 > position)
        c.marks.pop_back();
}

int PositionMap::lineAt(Length position) const
{
    catchUp();
    return m_index.lineAt(std::clamp<Length>(position, 0, m_index.total()));
}

PositionMap::Length PositionMap::toCp950(std::int64_t u) const
{
    catchUp();
    u = std::clamp<std::int64_t>(u, 0, m_buffer.length());
    const int line = m_buffer.lineOf(u);
    const std::int64_t ls = m_buffer.lineStart(line);
    const Checkpoint from = checkpointAtOrBefore(line, ls, m_buffer.lineStart(line + 1) - ls, u - ls,
                                                 std::numeric_limits<Length>::max());
    const std::int64_t a = ls + from.utf8;
    return m_index.startOf(line) + from.cp950
           + measure(m_unicode, m_buffer.range(a, u - a), static_cast<std::size_t>(u - a));
}

std::int64_t PositionMap::toUtf8(Length p) const
{
    catchUp();
    p = std::clamp<Length>(p, 0, m_index.total());
    const int line = m_index.lineAt(p);
    const Length offset = p - m_index.startOf(line);
    const std::int64_t ls = m_buffer.lineStart(line);
    const std::int64_t le = m_buffer.lineStart(line + 1);
    const Checkpoint from =
        checkpointAtOrBefore(line, ls, le - ls, std::numeric_limits<std::int64_t>::max(), offset);
    const std::size_t rest = static_cast<std::size_t>(le - ls - from.utf8);
    const char *text = m_buffer.range(ls + from.utf8, le - ls - from.utf8);
    std::size_t at = 0;
    if (m_unicode) {
        // Inside a character: at its start.
        at = static_cast<std::size_t>(std::min<Length>(offset - from.cp950, static_cast<Length>(rest)));
        while (at > 0 && at < rest && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            --at;
    } else {
        at = cp950::utf8OffsetOf(text, rest, offset - from.cp950);
    }
    // Never between the CR and the LF of one line break.
    if (at > 0 && at < rest && text[at - 1] == '\r' && text[at] == '\n')
        --at;
    return ls + from.utf8 + static_cast<std::int64_t>(at);
}
