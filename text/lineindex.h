// Per-line CP950 lengths with prefix sums, for turning the editor widget's
// UTF-8 positions into CP950 byte positions without scanning the text.
//
// A line's length includes its line break (CR LF counts two). Lengths change
// with every edit (O(log lines)); inserting or removing lines rebuilds the
// tree in one linear pass, which is cheap next to the edit that caused it,
// except for lines added at the end, which cost only their own nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class LineIndex
{
public:
    using Length = std::int64_t;

    LineIndex() { assign({0}); }

    void assign(std::vector<Length> lengths);
    int lineCount() const { return static_cast<int>(m_len.size()); }
    Length lengthOf(int line) const { return m_len[line]; }
    Length total() const { return m_total; }

    // Sum of the lengths of lines [0, line).
    Length startOf(int line) const;
    // The line that holds position pos: the last line whose start is <= pos.
    // Positions at or past the end give the last line.
    int lineAt(Length pos) const;

    void setLength(int line, Length length);
    void addToLength(int line, Length delta) { setLength(line, m_len[line] + delta); }
    // Inserts `lengths` as new lines before `line`.
    void insertLines(int line, const std::vector<Length> &lengths);
    void removeLines(int line, int count);
    // Room for this many lines, so that lines added at the end move nothing.
    void reserve(std::size_t lines);

private:
    void rebuild();

    std::vector<Length> m_len;  // length of each line
    std::vector<Length> m_tree; // Fenwick tree over m_len
    Length m_total = 0;
    int m_top = 1;              // highest power of two <= size, for lineAt
};
