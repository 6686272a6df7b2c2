// The map between the text widget's UTF-8 positions and the CP950 byte
// positions the rest of the program counts in, kept up to date with every
// change the widget makes.
//
// The widget announces a change before it makes it (announcing afterwards
// would make it tell its accessibility layer, which counts characters from
// the start of the document). The map records what is about to happen and
// catches up at the next announcement or the next question asked of it:
// by then the widget has made the change. Every change is reported to one
// listener with the text it inserts or removes: a removal while its text is
// still there, an insertion once its text is in place.
//
// The map reads the text through TextBuffer, so it works the same on the
// widget and on a plain string (its tests).
#pragma once

#include "text/lineindex.h"

#include <cstdint>
#include <functional>
#include <vector>

// What the map reads of the text: UTF-8 bytes in lines ended by CR LF, a
// lone CR or a lone LF.
class TextBuffer
{
public:
    virtual ~TextBuffer() = default;
    virtual std::int64_t length() const = 0;
    // The number of lines, the empty one after a final line end included.
    virtual int lineCount() const = 0;
    // The start of a line; the length of the text for lines past the last.
    virtual std::int64_t lineStart(int line) const = 0;
    virtual int lineOf(std::int64_t position) const = 0;
    // The bytes [position, position + length), contiguous.
    virtual const char *range(std::int64_t position, std::int64_t length) const = 0;
};

class PositionMap
{
public:
    using Length = LineIndex::Length;

    struct Change
    {
        enum Kind { Insert, Remove } kind;
        std::int64_t position; // UTF-8
        std::int64_t length;   // UTF-8
        const char *utf8;      // the text inserted or removed
    };
    using Listener = std::function<void(const Change &)>;

    explicit PositionMap(const TextBuffer &buffer);

    void setListener(Listener listener) { m_listener = std::move(listener); }

    // The widget is about to insert or remove text at a UTF-8 position.
    void aboutToInsert(std::int64_t position, std::int64_t length);
    void aboutToRemove(std::int64_t position, std::int64_t length);
    // The document lengths of the lines of the next insertion, when the
    // caller knows them already (lineLengths' form: each line with its line
    // end, the last the text after the last line end), so the map need not
    // measure them again. Used by the next aboutToInsert of `length` bytes,
    // forgotten by any other announcement.
    void expectInsert(std::int64_t length, std::vector<Length> lines);
    // The lengths expectInsert takes, of the lines of a UTF-8 text (the
    // widget's) in a UTF-8 document: safe on any thread.
    static std::vector<Length> utf8LineLengths(const char *utf8, std::size_t n);
    // Room for a text of about this many lines (a file about to be loaded).
    void reserveLines(std::size_t lines) { m_index.reserve(lines); }
    // Brings the map up to date with the change announced last.
    void catchUp() const;
    // Reads the whole text afresh (nothing announced may be pending).
    void rebuild();
    // Whether our positions count the widget's own UTF-8 bytes (a UTF-8
    // document) instead of CP950 bytes; reads the text afresh.
    void setUnicode(bool unicode);
    bool unicode() const { return m_unicode; }

    Length total() const { catchUp(); return m_index.total(); }
    int lineCount() const { catchUp(); return m_index.lineCount(); }
    Length lineStartOf(int line) const { catchUp(); return m_index.startOf(line); }
    // The line holding a CP950 position (clamped to the text).
    int lineAt(Length position) const;

    Length toCp950(std::int64_t utf8) const;
    // Never between the CR and the LF of one line break.
    std::int64_t toUtf8(Length cp950) const;

private:
    // Within one very long line, CP950 offsets at regular UTF-8 steps, so a
    // position deep inside it is found without scanning from its start.
    struct Checkpoint { std::int64_t utf8; Length cp950; };
    struct LongLine
    {
        int line = -1;
        std::int64_t start = 0; // UTF-8 start of the line
        std::vector<Checkpoint> marks;
    };
    Checkpoint checkpointAtOrBefore(int line, std::int64_t lineStart, std::int64_t lineLength,
                                    std::int64_t utf8Offset, Length cp950Offset) const;
    void forgetCheckpointsFrom(std::int64_t position);
    void apply();

    struct Pending
    {
        enum Kind { None, Insert, Remove } kind = None;
        std::int64_t position = 0;
        std::int64_t length = 0;
        int lineCountBefore = 0;
        int firstLine = 0; // lines a removal spans
        int lastLine = 0;
        Length cp950Length = 0; // of the removed text
        std::vector<Length> lines; // of the inserted text, when known beforehand
    };

    const TextBuffer &m_buffer;
    bool m_unicode = false;
    LineIndex m_index;
    mutable LongLine m_longLine;
    Pending m_pending;
    std::int64_t m_expectedLength = -1;
    std::vector<Length> m_expectedLines;
    Listener m_listener;
};
