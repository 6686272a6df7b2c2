// The CP950 layer: every byte string survives decode and encode unchanged,
// line ends normalise to CR LF and nothing else changes, the CP950 length
// and offset arithmetic on the decoded UTF-8 agrees with a recount, the
// character-start helpers agree with a walk from the start, and every
// double-byte character that ICU's windows-950 converter maps both ways
// decodes to ICU's character.
#include "text/codepage.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <unicode/ucnv.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "codepage: %s\n", what);
        std::abort();
    }
}

std::string_view view(const QByteArray &b) { return {b.constData(), static_cast<std::size_t>(b.size())}; }

std::string crlf(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            out += "\r\n";
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool leadRange(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// ICU's own answer for a two-byte sequence: the BMP character it decodes to
// when that character also encodes back to the same two bytes, else 0.
char16_t icuPair(const char *pair)
{
    static UConverter *conv = [] {
        UErrorCode e = U_ZERO_ERROR;
        UConverter *c = ucnv_open("windows-950", &e);
        check(U_SUCCESS(e) && c, "ICU has no windows-950 converter");
        return c;
    }();
    UChar u[4];
    UErrorCode e = U_ZERO_ERROR;
    ucnv_reset(conv);
    if (ucnv_toUChars(conv, u, 4, pair, 2, &e) != 1 || U_FAILURE(e) || u[0] == 0xFFFD || u[0] == 0x1A
        || (u[0] >= 0xD800 && u[0] <= 0xDFFF))
        return 0;
    char back[4];
    e = U_ZERO_ERROR;
    ucnv_reset(conv);
    if (ucnv_fromUChars(conv, back, 4, u, 1, &e) != 2 || U_FAILURE(e) || back[0] != pair[0] || back[1] != pair[1])
        return 0;
    return u[0];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view x(reinterpret_cast<const char *>(data), size);

    const QByteArray u = cp950::toUtf8(x);
    check(view(cp950::fromUtf8(view(u))) == x, "decode then encode changed the bytes");
    check(view(cp950::fromUnicode(cp950::toUnicode(x))) == x, "toUnicode then fromUnicode changed the bytes");
    check(view(cp950::fromUtf8(view(cp950::toUtf8(x, true)))) == crlf(x),
          "decoding with line-end normalisation changed more than the line ends");
    check(cp950::lengthOfUtf8(view(u)) == static_cast<std::int64_t>(size), "lengthOfUtf8 differs from the byte count");

    // Offsets: every decoded character covers the CP950 bytes it encodes to
    // on its own; an offset inside a character maps to the character's start.
    std::vector<std::size_t> utf8At(size + 1, 0); // model answer for each CP950 offset
    std::size_t covered = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(u.size());) {
        const auto b = static_cast<unsigned char>(u[static_cast<qsizetype>(i)]);
        const std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        const std::size_t width = static_cast<std::size_t>(cp950::fromUtf8(view(u.mid(static_cast<qsizetype>(i),
                                                                                       static_cast<qsizetype>(len))))
                                                               .size());
        check(width == 1 || width == 2, "a decoded character encodes to neither one nor two bytes");
        for (std::size_t k = 0; k < width && covered + k <= size; ++k)
            utf8At[covered + k] = i;
        covered += width;
        i += len;
    }
    check(covered == size, "the decoded characters cover another number of bytes");
    utf8At[size] = static_cast<std::size_t>(u.size());
    for (std::size_t o = 0; o <= size; ++o)
        check(cp950::utf8OffsetOf(u.constData(), static_cast<std::size_t>(u.size()), static_cast<std::int64_t>(o))
                  == utf8At[o],
              "utf8OffsetOf differs from a recount of the decoded characters");
    check(cp950::utf8OffsetOf(u.constData(), static_cast<std::size_t>(u.size()), static_cast<std::int64_t>(size) + 5)
              == static_cast<std::size_t>(u.size()),
          "utf8OffsetOf past the end is not the end");

    // Character starts and the second-byte rule, against walks of their own.
    const std::vector<bool> starts = cp950::characterStarts(x);
    std::size_t next = 0;
    cp950::TrailByteTracker tracker;
    for (std::size_t i = 0; i < size; ++i) {
        const bool start = i == next;
        if (start)
            next += (leadRange(static_cast<unsigned char>(x[i])) && i + 1 < size
                     && cp950::isTrailByte(static_cast<unsigned char>(x[i + 1])))
                        ? 2
                        : 1;
        check(starts[i] == start, "characterStarts differs from a walk");
        check(cp950::beginsCharacter(x, i) == start, "beginsCharacter differs from a walk");
        std::size_t run = 0;
        while (run < i && leadRange(static_cast<unsigned char>(x[i - 1 - run])))
            ++run;
        check(tracker.nextIsTrail() == (run % 2 == 1), "TrailByteTracker differs from counting back");
        tracker.feed(static_cast<unsigned char>(x[i]));
        if (start && i + 1 < size && next == i + 2) {
            if (const char16_t c = icuPair(x.data() + i)) {
                const QString one = cp950::toUnicode(x.substr(i, 2));
                check(one.size() == 1 && one.at(0).unicode() == c, "a pair decodes to another character than ICU's");
            }
        }
    }
    check(cp950::beginsCharacter(x, size), "the end is no character boundary");

    // The same bytes as (possibly malformed) UTF-8 from elsewhere: whatever
    // representable() keeps encodes to one byte per placeholder or ASCII
    // character and two per other character, '?' for the rest.
    const QString pasted = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString shown = cp950::representable(pasted);
    const QByteArray shownUtf8 = shown.toUtf8();
    check(cp950::lengthOfUtf8(view(shownUtf8)) == cp950::fromUnicode(shown).size(),
          "the CP950 length of representable text differs from its encoding");
    return 0;
}
