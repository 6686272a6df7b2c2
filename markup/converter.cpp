#include "markup/converter.h"

#include "text/codepage.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PLUMORA_HAVE_AVX2_PATH 1
#endif

namespace {

// No replacement holds a square bracket, so a later row can only match what
// the user wrote, what an earlier row left over, or a seam between inserted
// text and the text after it. The quotation heading is the Big5 bytes of 引言.
constexpr std::array<MarkupStep, 35> kSteps{{
    {"[b]", "<b>"},
    {"[/b]", "</b>"},
    {"[i]", "<i>"},
    {"[/i]", "</i>"},
    {"[u]", "<u>"},
    {"[/u]", "</u>"},
    {"[s]", "<s>"},
    {"[/s]", "</s>"},
    {"[left]", "<div align=\"left\">"},
    {"[/left]", "</div id=\"left\">"},
    {"[center]", "<center>"},
    {"[/center]", "</center>"},
    {"[right]", "<div align=right>"},
    {"[/right]", "</div id=right>"},
    {"[hr]", "<hr noshade size=\"1\">"},
    {"[url=\"", "<a href=\""},
    {"\"]", "\">"},
    {"[/url]", "</a>"},
    {"[img]", "<img src=\""},
    {"[/img]", "\">"},
    {"[code]", "<pre id=\"code\">"},
    {"[/code]", "</pre id=\"code\">"},
    {"[quote]", "<blockquote id=\"quote\"><font id=\"quote\" size=\"2\">\xA4\xDE\xA8\xA5:</font>"
                "<hr height=\"1\" noshade id=\"quote\"><br/>"},
    {"[/quote]", "<br/><hr height=\"1\" noshade id=\"quote\"></blockquote id=\"quote\">"},
    {"[list]", "<ul>"},
    {"[/list]", "</ul>"},
    {"[*]", "<li>"},
    {"[/*]", "</li>"},
    {"[font=", "<font face=\""},
    {"] ", "\">"},
    {"[/font=", "</font id=\""},
    {"[size=", "<font size=\""},
    {"[/size=", "</font id=\""},
    {" [", "<font color=\""},
    {"[/", "</font id=\""},
}};

#if defined(PLUMORA_HAVE_AVX2_PATH)
// PLUMORA_NO_AVX2 in the environment keeps to the SSE2 loop (the tests run
// both).
const bool kAvx2 = __builtin_cpu_supports("avx2") && !std::getenv("PLUMORA_NO_AVX2");
#endif

// Finds a pattern by its first and last byte together: with SSE2 (or AVX2
// where the processor has it), 16 (32) start positions at a time are kept
// only when both bytes fit, so ordinary text is passed over without stopping
// at every bracket; the middle bytes are compared for the few that remain.
class PatternFinder
{
public:
    explicit PatternFinder(std::string_view pattern)
        : m_pattern(pattern)
    {
    }

    // First occurrence starting at or after `from`, or nullptr.
    const char *find(const char *from, const char *end) const
    {
        const std::size_t m = m_pattern.size();
        if (static_cast<std::size_t>(end - from) < m)
            return nullptr;
        const char *const last = end - m; // last possible start
        const char *p = from;
        if (m == 1)
            return static_cast<const char *>(std::memchr(p, m_pattern[0], last - p + 1));
#if defined(PLUMORA_HAVE_AVX2_PATH)
        if (kAvx2) {
            if (const char *hit = findWide(p, last))
                return hit;
        }
#endif
#if defined(__SSE2__)
        if (const char *hit = findNarrow(p, last))
            return hit;
#endif
        for (; p <= last; ++p) {
            p = static_cast<const char *>(std::memchr(p, m_pattern[0], last - p + 1));
            if (!p)
                return nullptr;
            if (p[m - 1] == m_pattern.back() && middleMatches(p))
                return p;
        }
        return nullptr;
    }

private:
    // The block loops: each keeps the start positions in a block at which
    // both the first and the last byte fit (a bit each in `mask`), and
    // leaves p where fewer start positions than a block remain.
#if defined(PLUMORA_HAVE_AVX2_PATH)
    __attribute__((target("avx2"))) const char *findWide(const char *&p, const char *last) const
    {
        const __m256i first = _mm256_set1_epi8(m_pattern.front());
        const __m256i lastByte = _mm256_set1_epi8(m_pattern.back());
        for (; last - p >= 31; p += 32) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + m_pattern.size() - 1));
            const auto mask = static_cast<unsigned>(
                _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, lastByte))));
            if (const char *hit = firstInBlock(p, mask))
                return hit;
        }
        return nullptr;
    }
#endif
#if defined(__SSE2__)
    const char *findNarrow(const char *&p, const char *last) const
    {
        const __m128i first = _mm_set1_epi8(m_pattern.front());
        const __m128i lastByte = _mm_set1_epi8(m_pattern.back());
        for (; last - p >= 15; p += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + m_pattern.size() - 1));
            const auto mask = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, lastByte))));
            if (const char *hit = firstInBlock(p, mask))
                return hit;
        }
        return nullptr;
    }
#endif

    // The first start position of the block whose middle bytes match too.
    const char *firstInBlock(const char *block, unsigned mask) const
    {
        for (; mask; mask &= mask - 1) {
            const char *candidate = block + __builtin_ctz(mask);
            if (middleMatches(candidate))
                return candidate;
        }
        return nullptr;
    }

    // Patterns are a few bytes long: a plain loop beats a call to memcmp.
    bool middleMatches(const char *candidate) const
    {
        for (std::size_t i = 1; i + 1 < m_pattern.size(); ++i)
            if (candidate[i] != m_pattern[i])
                return false;
        return true;
    }

    std::string_view m_pattern;
};

// The result of a step, written through a raw pointer into a buffer that
// grows by doubling.
class Output
{
public:
    // In the memory of `reuse` when it has room: memory touched before
    // costs no page faults.
    Output(qsizetype capacity, QByteArray &&reuse) : m_bytes(std::move(reuse))
    {
        m_bytes.resize(capacity);
        m_at = m_bytes.data();
    }

    void write(const char *bytes, std::size_t n)
    {
        const auto used = m_at - m_bytes.data();
        if (static_cast<std::size_t>(m_bytes.size() - used) < n) {
            m_bytes.resize(std::max(2 * m_bytes.size(), used + static_cast<qsizetype>(n)));
            m_at = m_bytes.data() + used;
        }
        std::memcpy(m_at, bytes, n);
        m_at += n;
    }

    QByteArray take()
    {
        m_bytes.resize(m_at - m_bytes.data());
        return std::move(m_bytes);
    }

private:
    QByteArray m_bytes;
    char *m_at;
};

} // namespace

std::span<const MarkupStep> markupSteps()
{
    return kSteps;
}

namespace {

// AnsiReplaceAll, writing its result into the memory of `spare` (which it
// takes) when there is anything to replace.
QByteArray replaceAll(const QByteArray &text, std::string_view pattern, std::string_view replacement,
                      QByteArray &spare, bool secondByteRule = true)
{
    if (pattern.empty())
        return text;
    const char *const begin = text.constData();
    const char *const end = begin + text.size();

    const PatternFinder finder(pattern);
    const char *match = finder.find(begin, end);
    if (!match)
        return text;

    std::optional<Output> out; // made at the first accepted match
    // `scanned` is the position up to which `tracker` has seen the text, so the
    // trail-byte test for a match costs only the bytes since the last one.
    const char *scanned = begin;
    cp950::TrailByteTracker tracker;
    const char *copied = begin; // bytes before this are already written out

    while (match) {
        // Only the lead bytes after the last byte outside that range decide the
        // state at `match`; look back for that byte, but never past `scanned`.
        const char *from = match;
        while (from > scanned && cp950::isLeadByte(static_cast<unsigned char>(from[-1])))
            --from;
        if (from > scanned)
            tracker.reset();
        for (const char *q = from; q < match; ++q)
            tracker.feed(static_cast<unsigned char>(*q));
        scanned = match;

        if (secondByteRule && tracker.nextIsTrail()) {
            tracker.feed(static_cast<unsigned char>(*match));
            scanned = match + 1;
            match = finder.find(match + 1, end);
            continue;
        }

        if (!out) {
            const auto growth = static_cast<qsizetype>(replacement.size()) - static_cast<qsizetype>(pattern.size());
            out.emplace(text.size() + (growth > 0 ? text.size() / 8 + 16 * growth : 0) + 16, std::move(spare));
        }
        out->write(copied, match - copied);
        out->write(replacement.data(), replacement.size());
        for (const char c : pattern)
            tracker.feed(static_cast<unsigned char>(c));
        scanned = copied = match + pattern.size();
        match = finder.find(copied, end);
    }

    if (!out)
        return text;
    out->write(copied, end - copied);
    return out->take();
}

} // namespace

QByteArray AnsiReplaceAll(const QByteArray &text, std::string_view pattern, std::string_view replacement)
{
    QByteArray spare;
    return replaceAll(text, pattern, replacement, spare);
}

namespace {

// Bytes at which the text can be cut into pieces that convert independently:
// a byte that no pattern holds is never part of a match, so it stays in place
// through all steps and no match spans it; and, lying outside the lead-byte
// range, it also ends every run of lead bytes that the trail-byte test counts.
constexpr std::array<bool, 256> kCutBytes = [] {
    std::array<bool, 256> cut{};
    for (int b = 0; b < 256; ++b)
        cut[b] = !cp950::isLeadByte(static_cast<unsigned char>(b));
    for (const MarkupStep &step : kSteps)
        for (const char c : step.pattern)
            cut[static_cast<unsigned char>(c)] = false;
    return cut;
}();

// Pieces of about this size stay in the cache through all the steps.
constexpr qsizetype kPieceSize = 64 * 1024;

// End of the piece that starts at `start`: just after the last cut byte
// before start + kPieceSize, else after the first one past it, else the end.
qsizetype pieceEnd(const QByteArray &text, qsizetype start)
{
    const qsizetype n = text.size();
    const qsizetype limit = start + kPieceSize;
    if (limit >= n)
        return n;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.constData());
    for (qsizetype i = limit; i > start; --i)
        if (kCutBytes[bytes[i - 1]])
            return i;
    for (qsizetype i = limit; i < n; ++i)
        if (kCutBytes[bytes[i]])
            return i + 1;
    return n;
}

QByteArray convertPiece(const QByteArray &piece, bool secondByteRule)
{
    // Two buffers take turns: each step writes into the one the step before
    // it read from. A text that cannot be cut into pieces goes through every
    // step whole, and fresh memory for each would cost a page fault every
    // 4 KB, more than the copying.
    QByteArray text = piece;
    QByteArray spare;
    for (const MarkupStep &step : kSteps) {
        QByteArray next = replaceAll(text, step.pattern, step.replacement, spare, secondByteRule);
        if (!next.isSharedWith(text))
            spare = std::move(text);
        text = std::move(next);
    }
    return text;
}

} // namespace

QByteArray MarkupToHtml(const QByteArray &markup, bool secondByteRule)
{
    if (markup.size() <= kPieceSize)
        return convertPiece(markup, secondByteRule);
    QByteArray html;
    html.reserve(markup.size() + markup.size() / 8);
    for (qsizetype start = 0; start < markup.size();) {
        const qsizetype end = pieceEnd(markup, start);
        // The piece is a view of the markup: nothing is copied unless a step
        // changes it, and the result is appended before the next piece.
        html.append(convertPiece(QByteArray::fromRawData(markup.constData() + start, end - start), secondByteRule));
        start = end;
    }
    return html;
}
