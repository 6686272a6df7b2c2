#include "text/lineindex.h"

#include <cassert>

void LineIndex::assign(std::vector<Length> lengths)
{
    if (lengths.empty())
        lengths.push_back(0);
    m_len = std::move(lengths);
    rebuild();
}

void LineIndex::rebuild()
{
    const std::size_t n = m_len.size();
    m_tree.assign(m_len.begin(), m_len.end());
    m_total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        m_total += m_len[i];
        const std::size_t parent = i | (i + 1);
        if (parent < n)
            m_tree[parent] += m_tree[i];
    }
    m_top = 1;
    while (static_cast<std::size_t>(m_top) * 2 <= n)
        m_top *= 2;
}

LineIndex::Length LineIndex::startOf(int line) const
{
    Length sum = 0;
    for (int i = line - 1; i >= 0; i = (i & (i + 1)) - 1)
        sum += m_tree[i];
    return sum;
}

int LineIndex::lineAt(Length pos) const
{
    // Fenwick descent: the number of lines whose prefix sum (start + length)
    // is <= pos is the index of the line holding pos.
    const int n = lineCount();
    int idx = 0; // 1-based position in the descent
    Length rem = pos;
    for (int step = m_top; step > 0; step >>= 1) {
        const int next = idx + step;
        if (next <= n && m_tree[next - 1] <= rem) {
            idx = next;
            rem -= m_tree[next - 1];
        }
    }
    return idx < n ? idx : n - 1;
}

void LineIndex::setLength(int line, Length length)
{
    const Length delta = length - m_len[line];
    if (delta == 0)
        return;
    m_len[line] = length;
    m_total += delta;
    const int n = lineCount();
    for (int i = line; i < n; i |= i + 1)
        m_tree[i] += delta;
}

void LineIndex::insertLines(int line, const std::vector<Length> &lengths)
{
    if (lengths.empty())
        return;
    const std::size_t old = m_len.size();
    m_len.insert(m_len.begin() + line, lengths.begin(), lengths.end());
    if (static_cast<std::size_t>(line) != old) {
        rebuild();
        return;
    }
    // Lines added at the end (a file loaded a part at a time): the tree
    // grows by their nodes alone. Node i sums the lines from i & (i + 1) to
    // i: its own and those of the nodes below it, all complete by now.
    const std::size_t n = m_len.size();
    m_tree.resize(n);
    for (std::size_t i = old; i < n; ++i) {
        Length sum = m_len[i];
        const std::size_t low = i & (i + 1);
        // The nodes below: i - 1, then each one just before the lines of the last.
        for (std::size_t j = i; j > low;) {
            sum += m_tree[j - 1];
            j = (j - 1) & j;
        }
        m_tree[i] = sum;
        m_total += m_len[i];
    }
    while (static_cast<std::size_t>(m_top) * 2 <= n)
        m_top *= 2;
}

void LineIndex::reserve(std::size_t lines)
{
    m_len.reserve(lines);
    m_tree.reserve(lines);
}

void LineIndex::removeLines(int line, int count)
{
    if (count <= 0)
        return;
    m_len.erase(m_len.begin() + line, m_len.begin() + line + count);
    if (m_len.empty())
        m_len.push_back(0);
    rebuild();
}
