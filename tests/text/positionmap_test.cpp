// The position map on a plain string: every change announced before it is
// made, as the widget does, and every answer checked against a recount.
#include "text/codepage.h"
#include "text/positionmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// A text buffer over a std::string with the widget's line rule: CR LF, a
// lone CR and a lone LF each end a line.
class StringBuffer : public TextBuffer
{
public:
    const std::string &text() const { return m_text; }
    void insert(std::size_t at, const std::string &s) { m_text.insert(at, s); m_starts.clear(); }
    void erase(std::size_t at, std::size_t n) { m_text.erase(at, n); m_starts.clear(); }

    std::int64_t length() const override { return static_cast<std::int64_t>(m_text.size()); }
    int lineCount() const override { return static_cast<int>(starts().size()); }
    std::int64_t lineStart(int line) const override
    {
        const std::vector<std::int64_t> &s = starts();
        return line < static_cast<int>(s.size()) ? s[line] : length();
    }
    int lineOf(std::int64_t position) const override
    {
        const std::vector<std::int64_t> &s = starts();
        return static_cast<int>(std::upper_bound(s.begin(), s.end(), position) - s.begin()) - 1;
    }
    const char *range(std::int64_t position, std::int64_t) const override { return m_text.data() + position; }

private:
    const std::vector<std::int64_t> &starts() const
    {
        if (!m_starts.empty())
            return m_starts;
        m_starts.push_back(0);
        for (std::size_t i = 0; i < m_text.size(); ++i) {
            if (m_text[i] == '\r' && i + 1 < m_text.size() && m_text[i + 1] == '\n')
                continue;
            if (m_text[i] == '\r' || m_text[i] == '\n')
                m_starts.push_back(static_cast<std::int64_t>(i + 1));
        }
        return m_starts;
    }

    std::string m_text;
    mutable std::vector<std::int64_t> m_starts;
};

// The model's answer: CP950 length of the text before a UTF-8 position.
std::int64_t recount(const std::string &t, std::size_t utf8) { return cp950::lengthOfUtf8(t.data(), utf8); }

std::vector<std::size_t> characterStarts(const std::string &t)
{
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i <= t.size(); ++i)
        if (i == t.size() || (static_cast<unsigned char>(t[i]) & 0xC0) != 0x80)
            out.push_back(i);
    return out;
}

struct Harness
{
    StringBuffer buffer;
    PositionMap map{buffer};
    std::vector<PositionMap::Change> told;
    std::vector<std::string> toldText;

    Harness()
    {
        map.setListener([this](const PositionMap::Change &c) {
            told.push_back(c);
            toldText.emplace_back(c.utf8, static_cast<std::size_t>(c.length));
        });
    }
    void insert(std::size_t at, const std::string &s)
    {
        map.aboutToInsert(static_cast<std::int64_t>(at), static_cast<std::int64_t>(s.size()));
        buffer.insert(at, s);
    }
    void remove(std::size_t at, std::size_t n)
    {
        map.aboutToRemove(static_cast<std::int64_t>(at), static_cast<std::int64_t>(n));
        buffer.erase(at, n);
    }
    void expectMatchesText(std::size_t step) const
    {
        const std::string &t = buffer.text();
        ASSERT_EQ(map.total(), recount(t, t.size())) << "step " << step;
        // In a long text, a sample of the positions: every 61st and the end.
        std::vector<std::size_t> starts = characterStarts(t);
        if (starts.size() > 4096) {
            std::vector<std::size_t> sample;
            for (std::size_t k = 0; k < starts.size(); k += 61)
                sample.push_back(starts[k]);
            sample.push_back(starts.back());
            starts = sample;
        }
        for (const std::size_t u : starts) {
            const std::int64_t cp = recount(t, u);
            ASSERT_EQ(map.toCp950(static_cast<std::int64_t>(u)), cp) << "step " << step << " utf8 " << u;
            const bool insideLineBreak = u > 0 && u < t.size() && t[u - 1] == '\r' && t[u] == '\n';
            if (!insideLineBreak) {
                ASSERT_EQ(map.toUtf8(cp), static_cast<std::int64_t>(u)) << "step " << step << " cp950 " << cp;
            }
        }
        for (int line = 0; line < buffer.lineCount(); ++line) {
            const std::int64_t start = recount(t, static_cast<std::size_t>(buffer.lineStart(line)));
            ASSERT_EQ(map.lineStartOf(line), start) << "step " << step << " line " << line;
            ASSERT_EQ(map.lineAt(start), line) << "step " << step << " line " << line;
        }
    }
};

// Pieces of text edits are made of: ASCII, Chinese (two CP950 bytes, three
// UTF-8), a placeholder for a byte that is no text (one and four), every kind
// of line end.
const std::vector<std::string> kPieces = {"a", "xyz", "中", "文字", "\xF3\xB0\x80\x81", "\r\n", "\r", "\n", "\t"};

std::string randomText(std::mt19937 &rng, int pieces)
{
    std::string s;
    std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
    for (int i = 0; i < pieces; ++i)
        s += kPieces[pick(rng)];
    return s;
}

TEST(PositionMap, FollowsEveryEditAsARecountWould)
{
    // Edits that join and split lines, break CR LF pairs apart and put them
    // together again, on a short text and inside a line long enough for
    // marks.
    for (const int longLine : {0, 70 * 1024}) {
        SCOPED_TRACE(longLine);
        std::mt19937 rng(950 + longLine);
        Harness h;
        std::string filler; // Chinese, so the long line's marks fall inside characters
        while (filler.size() < static_cast<std::size_t>(longLine))
            filler += "中";
        h.insert(0, filler + randomText(rng, 40));
        for (std::size_t step = 0; step < 150; ++step) {
            const std::vector<std::size_t> starts = characterStarts(h.buffer.text());
            std::uniform_int_distribution<std::size_t> at(0, starts.size() - 1);
            const std::size_t a = starts[at(rng)];
            if (rng() % 2 || h.buffer.text().empty()) {
                h.insert(a, randomText(rng, 1 + static_cast<int>(rng() % 4)));
            } else {
                // Up to 64 bytes, ending on a character.
                const auto end = std::upper_bound(starts.begin(), starts.end(), a + rng() % 65);
                h.remove(a, *(end - 1) - a);
            }
            if (step % 10 == 0 || longLine == 0)
                h.expectMatchesText(step);
        }
        h.expectMatchesText(999);
    }
}

TEST(PositionMap, TellsEveryChangeWithItsText)
{
    Harness h;
    h.insert(0, "ab\r\n中");
    h.remove(1, 3); // b CR LF, announced while still there
    ASSERT_EQ(h.told.size(), 2u);
    EXPECT_EQ(h.told[0].kind, PositionMap::Change::Insert);
    EXPECT_EQ(h.toldText[0], "ab\r\n中");
    EXPECT_EQ(h.told[1].kind, PositionMap::Change::Remove);
    EXPECT_EQ(h.told[1].position, 1);
    EXPECT_EQ(h.toldText[1], "b\r\n");
    h.insert(1, "c"); // an insertion is told once its text is in place
    EXPECT_EQ(h.told.size(), 2u);
    EXPECT_EQ(h.map.total(), 4);
    ASSERT_EQ(h.told.size(), 3u);
    EXPECT_EQ(h.toldText[2], "c");
}

} // namespace

namespace {

// Lines added at the end grow the index without rebuilding it: every count
// of lines before and added (across the tree's powers of two) answers as an
// index given all the lines at once.
TEST(LineIndex, LinesAddedAtTheEndAnswerAsIfGivenAtOnce)
{
    for (int before = 1; before <= 40; ++before) {
        for (int added = 1; added <= 40; added += 3) {
            std::vector<LineIndex::Length> all;
            for (int i = 0; i < before + added; ++i)
                all.push_back(1 + (i * 7) % 5);
            LineIndex grown;
            grown.assign({all.begin(), all.begin() + before});
            grown.insertLines(before, {all.begin() + before, all.end()});
            LineIndex whole;
            whole.assign(all);
            ASSERT_EQ(grown.lineCount(), whole.lineCount());
            ASSERT_EQ(grown.total(), whole.total());
            for (int line = 0; line < whole.lineCount(); ++line) {
                ASSERT_EQ(grown.startOf(line), whole.startOf(line)) << before << " + " << added << ", line " << line;
                ASSERT_EQ(grown.lineAt(whole.startOf(line)), line) << before << " + " << added;
            }
            grown.setLength(before / 2, 9); // the grown tree takes edits as well
            whole.setLength(before / 2, 9);
            ASSERT_EQ(grown.startOf(whole.lineCount() - 1), whole.startOf(whole.lineCount() - 1));
        }
    }
}

} // namespace
