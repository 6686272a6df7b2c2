#include "text/codepage.h"

#include <unicode/ucnv.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace cp950 {
namespace {

constexpr int kTrailSpan = 0xFE - 0x40 + 1; // second bytes 0x40..0xFE (gaps included)

// Lookup tables derived once from ICU. Decoding and encoding then cost one
// table access per character, which is what keeps 100 MB files fast.
struct Tables
{
    // Double-byte character (lead - 0x81, trail - 0x40) -> UTF-16 unit, 0 = none.
    std::array<char16_t, 126 * kTrailSpan> pair{};
    // Single bytes 0x80..0xFF -> UTF-16 unit, 0 = not a character.
    std::array<char16_t, 128> single{};
    // UTF-16 unit -> CP950 code: 0 = none, < 0x100 one byte, else two bytes.
    std::array<std::uint16_t, 0x10000> encode{};
    // Pairs whose character encodes to another pair -> that character.
    std::array<char16_t, 126 * kTrailSpan> shared{};
    // The pair's character as UTF-8: its bytes in the low three bytes in
    // order, their count in the top one; 0 = none (as in `pair`).
    std::array<std::uint32_t, 126 * kTrailSpan> pairUtf8{};
};

inline char *putUtf8(char *o, char32_t c)
{
    if (c < 0x80) {
        *o++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *o++ = static_cast<char>(0xC0 | (c >> 6));
        *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *o++ = static_cast<char>(0xE0 | (c >> 12));
        *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *o++ = static_cast<char>(0xF0 | (c >> 18));
        *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return o;
}

const Tables &tables()
{
    static std::unique_ptr<Tables> t;
    static std::once_flag once;
    std::call_once(once, [] {
        t = std::make_unique<Tables>();
        UErrorCode err = U_ZERO_ERROR;
        UConverter *conv = ucnv_open("windows-950", &err);
        if (U_FAILURE(err) || !conv)
            throw std::runtime_error("ICU has no windows-950 converter");
        auto roundTrips = [&](const char *bytes, int n, char16_t &out) {
            UChar u[4];
            UErrorCode e = U_ZERO_ERROR;
            ucnv_reset(conv);
            const int nu = ucnv_toUChars(conv, u, 4, bytes, n, &e);
            if (U_FAILURE(e) || nu != 1 || u[0] == 0xFFFD || u[0] == 0x1A || (u[0] >= 0xD800 && u[0] <= 0xDFFF))
                return false;
            char back[4];
            e = U_ZERO_ERROR;
            ucnv_reset(conv);
            const int nb = ucnv_fromUChars(conv, back, 4, u, 1, &e);
            if (U_FAILURE(e) || nb != n || std::memcmp(back, bytes, n) != 0)
                return false;
            out = u[0];
            return true;
        };
        for (int b = 0x80; b <= 0xFF; ++b) {
            if (isLeadByte(b))
                continue;
            const char s = static_cast<char>(b);
            char16_t u = 0;
            if (roundTrips(&s, 1, u) && u >= 0x80) {
                t->single[b - 0x80] = u;
                t->encode[u] = static_cast<std::uint16_t>(b);
            }
        }
        // The double-byte characters go through ICU a lead byte at a time,
        // all of its second bytes in one call each way; the offsets ICU
        // reports tie every result to its pair. A pair counts only when it
        // decodes to exactly one character and that character encodes back
        // to the same two bytes.
        std::vector<char> bytes;
        std::vector<UChar> units(4 * kTrailSpan);
        std::vector<int32_t> unitFrom(units.size());
        std::vector<char> back(8 * kTrailSpan);
        std::vector<int32_t> backFrom(back.size());
        std::vector<UChar> candidate, good; // per pair: its one character, or 0
        std::vector<int> produced, goodPair;
        std::vector<std::pair<int, char16_t>> oneCharacter; // pairs without a round trip
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            bytes.clear();
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (isTrailByte(trail)) {
                    bytes.push_back(static_cast<char>(lead));
                    bytes.push_back(static_cast<char>(trail));
                }
            }
            const int pairs = static_cast<int>(bytes.size() / 2);
            UErrorCode e = U_ZERO_ERROR;
            ucnv_reset(conv);
            UChar *u = units.data();
            const char *src = bytes.data();
            ucnv_toUnicode(conv, &u, units.data() + units.size(), &src, bytes.data() + bytes.size(),
                           unitFrom.data(), true, &e);
            if (U_FAILURE(e))
                throw std::runtime_error("ICU's windows-950 converter failed");
            const int nu = static_cast<int>(u - units.data());
            candidate.assign(static_cast<std::size_t>(pairs), 0);
            produced.assign(static_cast<std::size_t>(pairs), 0);
            for (int k = 0; k < nu; ++k) {
                const int pair = unitFrom[k] / 2;
                if (unitFrom[k] % 2 != 0) {
                    produced[pair] += 2; // the second byte was read on its own
                    continue;
                }
                ++produced[pair];
                candidate[pair] = units[k];
            }
            good.clear();
            goodPair.clear();
            for (int pair = 0; pair < pairs; ++pair) {
                const UChar c = candidate[pair];
                if (produced[pair] == 1 && c >= 0x80 && c != 0xFFFD && !(c >= 0xD800 && c <= 0xDFFF)) {
                    good.push_back(c);
                    goodPair.push_back(pair);
                }
            }
            e = U_ZERO_ERROR;
            ucnv_reset(conv);
            char *b = back.data();
            const UChar *from = good.data();
            ucnv_fromUnicode(conv, &b, back.data() + back.size(), &from, good.data() + good.size(),
                             backFrom.data(), true, &e);
            if (U_FAILURE(e))
                throw std::runtime_error("ICU's windows-950 converter failed");
            const int nb = static_cast<int>(b - back.data());
            // ICU's offsets rise with the output: each unit's bytes form one run.
            for (int j = 0; j < nb;) {
                const int k = backFrom[j];
                const int first = j;
                while (j < nb && backFrom[j] == k)
                    ++j;
                const int count = j - first;
                if (k < 0 || k >= static_cast<int>(good.size()))
                    continue;
                const char *original = bytes.data() + 2 * goodPair[k];
                if (count != 2 || back[first] != original[0] || back[first + 1] != original[1])
                    continue;
                const int trail = static_cast<unsigned char>(original[1]);
                t->pair[(lead - 0x81) * kTrailSpan + (trail - 0x40)] = good[k];
                t->encode[good[k]] = static_cast<std::uint16_t>(lead << 8 | trail);
            }
            for (std::size_t k = 0; k < good.size(); ++k) {
                const int trail = static_cast<unsigned char>(bytes[2 * goodPair[k] + 1]);
                const int index = (lead - 0x81) * kTrailSpan + (trail - 0x40);
                if (!t->pair[index])
                    oneCharacter.push_back({index, good[k]});
            }
        }
        // A pair that decodes to one character, which encodes to another
        // pair: the two share that character.
        for (const auto &[index, c] : oneCharacter) {
            if (t->encode[c] > 0xFF)
                t->shared[index] = c;
        }
        for (std::size_t k = 0; k < t->pair.size(); ++k) {
            if (const char16_t c = t->pair[k]) {
                unsigned char b[4] = {};
                const int len = static_cast<int>(putUtf8(reinterpret_cast<char *>(b), c) - reinterpret_cast<char *>(b));
                t->pairUtf8[k] = static_cast<std::uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | len << 24);
            }
        }
        ucnv_close(conv);
    });
    return *t;
}

// Decodes one UTF-8 sequence at s[i]; returns the code point and advances i.
// A malformed sequence yields U+FFFD for its first byte.
inline char32_t nextUtf8(const unsigned char *s, std::size_t n, std::size_t &i)
{
    const unsigned char b = s[i];
    if (b < 0x80) {
        ++i;
        return b;
    }
    auto cont = [&](std::size_t k) { return i + k < n && (s[i + k] & 0xC0) == 0x80; };
    if (b >= 0xC2 && b <= 0xDF && cont(1)) {
        const char32_t c = (b & 0x1F) << 6 | (s[i + 1] & 0x3F);
        i += 2;
        return c;
    }
    if (b >= 0xE0 && b <= 0xEF && cont(1) && cont(2)) {
        const char32_t c = (b & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F);
        i += 3;
        return c;
    }
    if (b >= 0xF0 && b <= 0xF4 && cont(1) && cont(2) && cont(3)) {
        const char32_t c = (b & 0x07) << 18 | (s[i + 1] & 0x3F) << 12 | (s[i + 2] & 0x3F) << 6 | (s[i + 3] & 0x3F);
        i += 4;
        return c;
    }
    ++i;
    return 0xFFFD;
}

} // namespace

std::vector<bool> characterStarts(std::string_view text)
{
    std::vector<bool> starts(text.size(), false);
    for (std::size_t i = 0; i < text.size();) {
        starts[i] = true;
        i += charLength(text, i);
    }
    return starts;
}

bool beginsCharacter(std::string_view text, std::size_t offset)
{
    if (offset >= text.size())
        return offset == text.size();
    std::size_t i = 0;
    while (i < offset)
        i += charLength(text, i);
    return i == offset;
}

namespace {

// The length of the run of ASCII bytes at s[i] that are no line end (with
// normalizeLineEnds) and are copied as they are, counted 16 bytes at a time;
// 0 when fewer than 16 bytes are left, which the caller takes byte by byte.
inline std::size_t plainAsciiRun(const unsigned char *s, std::size_t i, std::size_t n, bool normalizeLineEnds)
{
#if defined(__SSE2__)
    std::size_t run = 0;
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    while (i + run + 16 <= n) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + run));
        __m128i stop = x; // the high bit: not ASCII
        if (normalizeLineEnds)
            stop = _mm_or_si128(stop, _mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf)));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
        if (mask)
            return run + static_cast<std::size_t>(__builtin_ctz(mask));
        run += 16;
    }
    return run;
#else
    (void)s, (void)i, (void)n, (void)normalizeLineEnds;
    return 0;
#endif
}

// Writes a pair's UTF-8 from the table (bytes in the low three bytes of u,
// in order): four bytes written, of which the caller keeps u >> 24.
inline void putPairUtf8(char *o, std::uint32_t u)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(o, &u, 4);
    } else {
        o[0] = static_cast<char>(u);
        o[1] = static_cast<char>(u >> 8);
        o[2] = static_cast<char>(u >> 16);
    }
}

// Decodes into out (its room kept from an earlier call). With lines, also
// gives the CP950 lengths of the result's lines as lineLengths in the
// position map counts them: each with its line end, the last one the text
// after the last line end. That needs normalizeLineEnds: every line end is
// then CR LF, two bytes, and every other character keeps its CP950 length.
void decode(std::string_view in, bool normalizeLineEnds, std::vector<SharedPair> *shared,
            std::vector<std::int64_t> *lines, QByteArray &out)
{
    const Tables &t = tables();
    const auto *s = reinterpret_cast<const unsigned char *>(in.data());
    const std::size_t n = in.size();
    qsizetype cap = static_cast<qsizetype>(n + n / 2 + 32);
    out.resize(cap);
    char *o = out.data();
    char *end = o + cap;
    // CP950 bytes of the result: the input's, one more for each lone CR or LF.
    std::int64_t grown = 0, lineStart = 0;
    for (std::size_t i = 0; i < n;) {
        if (end - o < 32) {
            const qsizetype used = o - out.data();
            cap = cap * 2;
            out.resize(cap);
            o = out.data() + used;
            end = out.data() + cap;
        }
        const unsigned char b = s[i];
        if (b < 0x80) {
            if (normalizeLineEnds && (b == '\r' || b == '\n')) {
                *o++ = '\r';
                *o++ = '\n';
                const bool crLf = b == '\r' && i + 1 < n && s[i + 1] == '\n';
                i += crLf ? 2 : 1;
                grown += crLf ? 0 : 1;
                if (lines) {
                    const std::int64_t at = static_cast<std::int64_t>(i) + grown;
                    lines->push_back(at - lineStart);
                    lineStart = at;
                }
                continue;
            }
            std::size_t run = plainAsciiRun(s, i, n, normalizeLineEnds);
            if (run == 0) {
                *o++ = static_cast<char>(b);
                ++i;
                continue;
            }
            if (end - o < static_cast<qsizetype>(run) + 32) {
                const qsizetype used = o - out.data();
                cap = cap * 2 + static_cast<qsizetype>(run);
                out.resize(cap);
                o = out.data() + used;
                end = out.data() + cap;
            }
            std::memcpy(o, s + i, run);
            o += run;
            i += run;
            continue;
        }
        if (isLeadByte(b) && i + 1 < n) {
            // A run of double-byte characters (most of a Chinese text), one
            // table look-up each: a second byte out of the table's span, or
            // a pair without a character, ends the run, and the full rules
            // below take it.
            const std::size_t from = i;
            while (end - o >= 8 && i + 1 < n && isLeadByte(s[i])) {
                const unsigned trail = s[i + 1] - 0x40u;
                if (trail > 0xFE - 0x40u)
                    break;
                const std::uint32_t u = t.pairUtf8[static_cast<std::size_t>((s[i] - 0x81) * kTrailSpan) + trail];
                if (!u)
                    break;
                putPairUtf8(o, u);
                o += u >> 24;
                i += 2;
            }
            if (i != from)
                continue;
        }
        if (isLeadByte(b) && i + 1 < n && isTrailByte(s[i + 1])) {
            const std::size_t index = static_cast<std::size_t>((b - 0x81) * kTrailSpan + (s[i + 1] - 0x40));
            // A pair with a character of its own was taken by the run above.
            char16_t sharedChar = 0;
            if (shared && (sharedChar = t.shared[index])) {
                shared->push_back({static_cast<std::size_t>(o - out.data()), static_cast<std::uint16_t>(b << 8 | s[i + 1])});
                o = putUtf8(o, sharedChar);
            } else {
                // Keep both bytes of the unknown pair, so its second byte is
                // never read as an ASCII character of its own.
                o = putUtf8(o, kPlaceholderBase + b);
                o = putUtf8(o, kPlaceholderBase + s[i + 1]);
            }
            i += 2;
            continue;
        }
        const char16_t u = isLeadByte(b) ? 0 : t.single[b - 0x80];
        o = putUtf8(o, u ? char32_t(u) : kPlaceholderBase + b);
        ++i;
    }
    out.resize(o - out.data());
    if (lines)
        lines->push_back(static_cast<std::int64_t>(n) + grown - lineStart);
}

} // namespace

QByteArray toUtf8(std::string_view in, bool normalizeLineEnds)
{
    QByteArray out;
    decode(in, normalizeLineEnds, nullptr, nullptr, out);
    return out;
}

QByteArray toUtf8(std::string_view in, bool normalizeLineEnds, std::vector<SharedPair> &shared)
{
    QByteArray out;
    decode(in, normalizeLineEnds, &shared, nullptr, out);
    return out;
}

void toUtf8Lines(std::string_view in, QByteArray &out, std::vector<SharedPair> &shared, std::vector<std::int64_t> &lines)
{
    decode(in, true, &shared, &lines, out);
}

char16_t sharedPairCharacter(std::uint16_t code)
{
    const int lead = code >> 8, trail = code & 0xFF;
    if (!isLeadByte(static_cast<unsigned char>(lead)) || trail < 0x40 || trail > 0xFE)
        return 0;
    return tables().shared[(lead - 0x81) * kTrailSpan + (trail - 0x40)];
}

QByteArray fromUtf8(std::string_view in)
{
    const Tables &t = tables();
    const auto *s = reinterpret_cast<const unsigned char *>(in.data());
    const std::size_t n = in.size();
    QByteArray out;
    out.resize(static_cast<qsizetype>(n));
    char *o = out.data();
    for (std::size_t i = 0; i < n;) {
        if (s[i] < 0x80) {
            *o++ = static_cast<char>(s[i++]);
            continue;
        }
        const char32_t c = nextUtf8(s, n, i);
        if (isPlaceholder(c)) {
            *o++ = static_cast<char>(c - kPlaceholderBase);
        } else if (c < 0x10000 && t.encode[c]) {
            const std::uint16_t code = t.encode[c];
            if (code > 0xFF)
                *o++ = static_cast<char>(code >> 8);
            *o++ = static_cast<char>(code & 0xFF);
        } else {
            *o++ = '?';
        }
    }
    out.resize(o - out.data());
    return out;
}

QString toUnicode(std::string_view cp950)
{
    const QByteArray u = toUtf8(cp950);
    return QString::fromUtf8(u);
}

namespace {

// ICU's windows-950 converter with its fallbacks on, asked once per character.
class BestFits
{
public:
    std::uint16_t of(char32_t c)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (const auto it = m_known.find(c); it != m_known.end())
            return it->second;
        return m_known[c] = convert(c);
    }

private:
    std::uint16_t convert(char32_t c)
    {
        UErrorCode err = U_ZERO_ERROR;
        if (!m_conv) {
            m_conv = ucnv_open("windows-950", &err);
            if (U_FAILURE(err) || !m_conv)
                return 0;
            ucnv_setFallback(m_conv, true);
            ucnv_setFromUCallBack(m_conv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
            if (U_FAILURE(err))
                return 0;
        }
        UChar units[2];
        int nu = 0;
        if (c >= 0x10000) {
            units[nu++] = static_cast<UChar>(0xD7C0 + (c >> 10));
            units[nu++] = static_cast<UChar>(0xDC00 | (c & 0x3FF));
        } else {
            units[nu++] = static_cast<UChar>(c);
        }
        char out[8];
        err = U_ZERO_ERROR;
        ucnv_reset(m_conv);
        const int n = ucnv_fromUChars(m_conv, out, sizeof out, units, nu, &err);
        if (U_FAILURE(err) || n < 1 || n > 2)
            return 0;
        const auto b0 = static_cast<unsigned char>(out[0]);
        return n == 1 ? b0 : static_cast<std::uint16_t>(b0 << 8 | static_cast<unsigned char>(out[1]));
    }

    std::mutex m_mutex;
    UConverter *m_conv = nullptr;
    std::unordered_map<char32_t, std::uint16_t> m_known;
};

} // namespace

std::uint16_t bestFit(char32_t c)
{
    static BestFits fits;
    if (const std::uint16_t code = fits.of(c))
        return code;
    // The one best fit of Windows' own table that ICU's lacks, and the most
    // common character pasted from web pages that the code page has not.
    return c == 0x00A0 ? ' ' : 0;
}

QByteArray fromUnicode(const QString &text, int *changed)
{
    if (changed)
        *changed = 0;
    const QByteArray utf8 = text.toUtf8();
    const auto *s = reinterpret_cast<const unsigned char *>(utf8.constData());
    const std::size_t n = static_cast<std::size_t>(utf8.size());
    const Tables &t = tables();
    QByteArray out;
    out.reserve(static_cast<qsizetype>(n));
    for (std::size_t i = 0; i < n;) {
        if (s[i] < 0x80) {
            out.append(static_cast<char>(s[i++]));
            continue;
        }
        const char32_t c = nextUtf8(s, n, i);
        std::uint16_t code = 0;
        if (isPlaceholder(c)) {
            out.append(static_cast<char>(c - kPlaceholderBase));
            continue;
        }
        if (c < 0x10000)
            code = t.encode[c];
        if (!code) {
            code = bestFit(c);
            if (changed)
                ++*changed;
        }
        if (!code) {
            out.append('?');
            continue;
        }
        if (code > 0xFF)
            out.append(static_cast<char>(code >> 8));
        out.append(static_cast<char>(code & 0xFF));
    }
    return out;
}

void prepare()
{
    tables();
}

bool canEncode(char32_t c)
{
    if (c < 0x80 || isPlaceholder(c))
        return true;
    return c < 0x10000 && tables().encode[c] != 0;
}

QString representable(const QString &text, int *changed)
{
    if (changed)
        *changed = 0;
    bool all = true;
    for (auto it = text.cbegin(); it != text.cend() && all; ++it) {
        char32_t c = it->unicode();
        if (it->isHighSurrogate() && it + 1 != text.cend() && (it + 1)->isLowSurrogate()) {
            c = QChar::surrogateToUcs4(*it, *(it + 1));
            ++it;
        }
        all = canEncode(c);
    }
    if (all)
        return text;
    const QByteArray bytes = fromUnicode(text, changed);
    return toUnicode(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

std::int64_t lengthOfUtf8(const char *utf8, std::size_t n)
{
    // Every character of the editor's text is one or two CP950 bytes:
    // ASCII and placeholders (4-byte sequences) one, everything else two,
    // except the two single bytes 0x80 (U+0080, C2 80) and 0xFF (U+F8F8,
    // EF A3 B8) of the code page.
    if (n == 0)
        return 0; // utf8 may be null then (an empty document), and memchr must not see it
    const auto *s = reinterpret_cast<const unsigned char *>(utf8);
    std::int64_t chars = 0, wide = 0, single = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char b = s[i];
        chars += (b & 0xC0) != 0x80;
        wide += (b >= 0xC0) & (b < 0xF0);
    }
    for (const void *p = std::memchr(s, 0xC2, n); p;) {
        const auto *q = static_cast<const unsigned char *>(p);
        const std::size_t at = q - s;
        if (at + 1 < n && q[1] == 0x80)
            ++single;
        p = at + 1 < n ? std::memchr(q + 1, 0xC2, n - at - 1) : nullptr;
    }
    for (const void *p = std::memchr(s, 0xEF, n); p;) {
        const auto *q = static_cast<const unsigned char *>(p);
        const std::size_t at = q - s;
        if (at + 2 < n && q[1] == 0xA3 && q[2] == 0xB8)
            ++single;
        p = at + 1 < n ? std::memchr(q + 1, 0xEF, n - at - 1) : nullptr;
    }
    return chars + wide - single;
}

std::size_t utf8OffsetOf(const char *utf8, std::size_t n, std::int64_t cp950Offset)
{
    const auto *s = reinterpret_cast<const unsigned char *>(utf8);
    std::int64_t covered = 0;
    std::size_t i = 0;
    while (i < n && covered < cp950Offset) {
        const unsigned char b = s[i];
        std::size_t len = 1;
        std::int64_t w = 1;
        if (b >= 0xF0) {
            len = 4;
        } else if (b >= 0xE0) {
            len = 3;
            w = (i + 2 < n && b == 0xEF && s[i + 1] == 0xA3 && s[i + 2] == 0xB8) ? 1 : 2;
        } else if (b >= 0xC0) {
            len = 2;
            w = (i + 1 < n && b == 0xC2 && s[i + 1] == 0x80) ? 1 : 2;
        }
        if (covered + w > cp950Offset)
            break; // inside a double-byte character: stay at its start
        covered += w;
        i += len;
    }
    return i < n ? i : n;
}

void restoreSharedPairs(std::string_view utf8, QByteArray &cp950, const std::vector<SharedPair> &marks)
{
    std::size_t doneUtf8 = 0;
    qsizetype doneCp950 = 0;
    for (const SharedPair &m : marks) {
        doneCp950 += lengthOfUtf8(utf8.data() + doneUtf8, m.utf8Offset - doneUtf8);
        doneUtf8 = m.utf8Offset;
        cp950[doneCp950] = static_cast<char>(m.code >> 8);
        cp950[doneCp950 + 1] = static_cast<char>(m.code & 0xFF);
    }
}

} // namespace cp950
