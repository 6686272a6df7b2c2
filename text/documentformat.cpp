/*
 * Works out the encoding, byte order mark and line ends of a file's bytes, and converts between
 * those bytes and the text held in memory, which stays CP950 for Big5 and is UTF-8 for the other
 * encodings. Detection looks for a mark first and tests for UTF-8 only when there is none. The
 * resulting DocumentFormat then steers both editorBytes and fileBytes, so saving with the format
 * found at loading brings back the mark, byte order and LF line ends. Nothing is kept between
 * calls, and the threads validUtf8 starts are joined before it returns.
 */
#include "text/documentformat.h"

#include "text/codepage.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace docformat {
namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr char kUtf16LEMark[] = "\xFF\xFE";
constexpr char kUtf16BEMark[] = "\xFE\xFF";

// A text shorter than the mark compares unequal. strlen gives the right length because no mark
// holds a zero byte.
bool startsWith(std::string_view s, const char *mark) { return s.substr(0, std::strlen(mark)) == mark; }

// Needs at least one LF, so a text without line ends gives false.
bool lfOnly(std::string_view s)
{
    return std::memchr(s.data(), '\n', s.size()) && !std::memchr(s.data(), '\r', s.size());
}

// The first byte outside ASCII, or size when there is none.
std::size_t firstNonAscii(std::string_view s)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    std::size_t i = 0;
    // Tests eight bytes at once for a set high bit. The break leaves it to the byte loop below to
    // find the exact place, and that loop also covers a tail shorter than eight.
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull)
            break;
    }
    while (i < s.size() && p[i] < 0x80)
        ++i;
    return i;
}

// The length of s without a UTF-8 sequence cut off at its end.
std::size_t withoutCutSequence(std::string_view s)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    std::size_t n = s.size();
    // Steps back over at most three continuation bytes to the last leading byte. For a text ending
    // in E4 BD, E4 is found at back = 2 but needs 3 bytes, so the result is n - 2.
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const unsigned char b = p[n - back];
        if ((b & 0xC0) == 0x80)
            continue;
        const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return need > back ? n - back : n;
    }
    return n;
}

bool isUtf16(Encoding e) { return e == Encoding::Utf16LE || e == Encoding::Utf16BE; }

// Whether s is valid UTF-8. A large text is checked in parts side by side:
// a UTF-8 file is read to its end, and that must cost little next to opening
// it. Big5 text fails in the first part already, before any thread starts.
constexpr std::size_t kFirst = 64 * 1024;

bool validUtf8(std::string_view s)
{
    constexpr std::size_t kPart = 4u << 20;
    auto valid = [](std::string_view v) { return QByteArrayView(v.data(), static_cast<qsizetype>(v.size())).isValidUtf8(); };
    if (s.size() <= 2 * kPart)
        return valid(s);
    // The first part ends before a character, and is checked first.
    auto startOfCharacterAt = [&](std::size_t k) -> std::optional<std::size_t> {
        // Moves forward past at most four continuation bytes. Reaching the end gives the size as a
        // valid bound; otherwise four in a row mean the text cannot be UTF-8.
        for (int back = 0; back < 4 && k < s.size(); ++back, ++k)
            if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80)
                return k;
        return k >= s.size() ? std::optional<std::size_t>(s.size()) : std::nullopt;
    };
    const std::optional<std::size_t> first = startOfCharacterAt(kFirst);
    if (!first || !valid(s.substr(0, *first)))
        return false;
    const std::size_t rest = s.size() - *first;
    const unsigned threads = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8);
    // One part per 4 MiB begun, up to the thread count: a rest of 19.9 MiB on eight threads makes
    // 5 parts.
    const std::size_t parts = std::min<std::size_t>(threads, (rest + kPart - 1) / kPart);
    std::vector<std::size_t> bounds{*first};
    for (std::size_t i = 1; i < parts; ++i) {
        const std::optional<std::size_t> at = startOfCharacterAt(*first + rest * i / parts);
        if (!at)
            return false; // more continuation bytes in a row than a character has
        // Keeps the bounds from running backwards, so the length of a part cannot wrap around.
        bounds.push_back(std::max(*at, bounds.back()));
    }
    bounds.push_back(s.size());
    // Holds char and not bool, because vector<bool> packs several flags into a byte and threads
    // writing neighbouring ones would race.
    std::vector<char> ok(parts, 0);
    std::vector<std::thread> workers;
    for (std::size_t i = 1; i < parts; ++i)
        workers.emplace_back([&, i] { ok[i] = valid(s.substr(bounds[i], bounds[i + 1] - bounds[i])); });
    // The calling thread checks part 0 itself, so only parts - 1 workers are started.
    ok[0] = valid(s.substr(bounds[0], bounds[1] - bounds[0]));
    for (std::thread &t : workers)
        t.join();
    return std::all_of(ok.begin(), ok.end(), [](char v) { return v != 0; });
}

// detect(), with isUtf8 telling whether the text from its first byte
// outside ASCII on is UTF-8.
DocumentFormat detectWith(std::string_view bytes, bool (*isUtf8)(std::string_view))
{
    DocumentFormat f;
    if (startsWith(bytes, kUtf8Mark)) {
        f.encoding = Encoding::Utf8;
        f.byteOrderMark = true;
    } else if (startsWith(bytes, kUtf16LEMark)) {
        f.encoding = Encoding::Utf16LE;
        f.byteOrderMark = true;
    } else if (startsWith(bytes, kUtf16BEMark)) {
        f.encoding = Encoding::Utf16BE;
        f.byteOrderMark = true;
    } else {
        // Big5 text is no valid UTF-8 from its first Chinese character on,
        // so only a UTF-8 file is read to its end here.
        const std::size_t first = firstNonAscii(bytes);
        // Pure ASCII and text that is not UTF-8 leave here with f as constructed, without a look
        // at the line ends.
        if (first == bytes.size() || !isUtf8(bytes.substr(first)))
            return f;
        f.encoding = Encoding::Utf8;
    }
    if (f.encoding == Encoding::Utf8) {
        f.lfLineEnds = lfOnly(bytes);
    } else {
        // In UTF-16 a 0x0A byte can be half of another character, such as U+010A, so line ends are
        // sought in the converted text. Encoding and mark must be set in f by now.
        const QByteArray text = editorBytes(bytes, f);
        f.lfLineEnds = lfOnly(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    }
    return f;
}

} // namespace

DocumentFormat detect(std::string_view bytes) { return detectWith(bytes, validUtf8); }

DocumentFormat detectCheckingUtf8Start(std::string_view bytes)
{
    // Checks about the first 64 KiB from the first non-ASCII byte on, so invalid bytes further
    // along go unnoticed. Line ends are still searched in all of bytes.
    return detectWith(bytes, [](std::string_view s) {
        std::size_t start = std::min(s.size(), kFirst);
        while (start < s.size() && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && start < kFirst + 3)
            ++start; // the start ends before a character
        return QByteArrayView(s.data(), static_cast<qsizetype>(start)).isValidUtf8();
    });
}

bool looksBinary(std::string_view start)
{
    start = start.substr(0, kSniffBytes);
    // Must come before the zero byte test, since ASCII characters in UTF-16 contain zero bytes.
    if (startsWith(start, kUtf16LEMark) || startsWith(start, kUtf16BEMark))
        return false;
    if (std::memchr(start.data(), 0, start.size()))
        return true;
    // Control bytes besides the ones text holds (tab, line ends, form feed,
    // escape), and bytes that are no character.
    const auto *p = reinterpret_cast<const unsigned char *>(start.data());
    std::size_t odd = 0;
    for (std::size_t i = 0; i < start.size(); ++i) {
        const unsigned char b = p[i];
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != '\v' && b != 0x1B)
            ++odd;
    }
    // The sniffed start may end inside a character, which must not make a UTF-8 text count as
    // invalid.
    const std::size_t whole = withoutCutSequence(start);
    const std::string_view text = start.substr(0, whole);
    if (!QByteArrayView(text.data(), text.size()).isValidUtf8()) {
        // As Big5: lone lead bytes, pairs without a character, bytes no
        // character begins with.
        for (std::size_t i = 0; i + 1 < start.size();) {
            const unsigned char b = p[i];
            if (b < 0x80) {
                ++i;
                continue;
            }
            if (cp950::isLeadByte(b) && cp950::isTrailByte(p[i + 1])) {
                i += 2;
                continue;
            }
            ++odd;
            ++i;
        }
    }
    // More than one odd byte in twenty means binary: of 100 bytes, 5 still pass as text and 6 do
    // not. An empty start gives false.
    return odd * 20 > start.size();
}

QByteArray editorBytes(std::string_view file, const DocumentFormat &format)
{
    switch (format.encoding) {
    case Encoding::Big5:
        return QByteArray(file.data(), static_cast<qsizetype>(file.size()));
    case Encoding::Utf8:
        if (format.byteOrderMark && startsWith(file, kUtf8Mark))
            file.remove_prefix(3);
        return QByteArray(file.data(), static_cast<qsizetype>(file.size()));
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        if (format.byteOrderMark && (startsWith(file, kUtf16LEMark) || startsWith(file, kUtf16BEMark)))
            file.remove_prefix(2);
        // Stateless makes a unit cut off at the end an error at once, instead of holding it back
        // for a next call.
        QStringDecoder decode(format.encoding == Encoding::Utf16LE ? QStringConverter::Utf16LE
                                                                    : QStringConverter::Utf16BE,
                              QStringConverter::Flag::Stateless);
        const QString text = decode(QByteArrayView(file.data(), static_cast<qsizetype>(file.size())));
        return text.toUtf8();
    }
    }
    return {};
}

QByteArray fileBytes(QByteArray text, const DocumentFormat &format)
{
    // Big5 text leaves unchanged, so lfLineEnds has no effect on it.
    if (format.encoding == Encoding::Big5)
        return text;
    // Has to happen before the UTF-16 encoding, after which CR and LF are no longer adjacent
    // bytes.
    if (format.lfLineEnds)
        text.replace("\r\n", "\n");
    if (isUtf16(format.encoding)) {
        QStringEncoder encode(format.encoding == Encoding::Utf16LE ? QStringConverter::Utf16LE
                                                                    : QStringConverter::Utf16BE,
                              format.byteOrderMark ? QStringConverter::Flag::WriteBom
                                                   : QStringConverter::Flag::Default);
        return encode(QString::fromUtf8(text));
    }
    if (format.byteOrderMark)
        text.prepend(kUtf8Mark);
    return text;
}

// True also for a text without line ends. Each LF must follow a CR, and equal counts then rule out
// a lone CR: "a\r\nb\r" has one pair but two CRs, so it fails.
bool crLfOnly(std::string_view s)
{
    const char *p = s.data();
    const std::size_t n = s.size();
    std::size_t pairs = 0;
    for (const char *q = n ? static_cast<const char *>(std::memchr(p, '\n', n)) : nullptr; q;
         q = static_cast<const char *>(std::memchr(q + 1, '\n', n - static_cast<std::size_t>(q + 1 - p)))) {
        if (q == p || q[-1] != '\r')
            return false;
        ++pairs;
    }
    std::size_t crs = 0;
    for (const char *q = n ? static_cast<const char *>(std::memchr(p, '\r', n)) : nullptr; q;
         q = static_cast<const char *>(std::memchr(q + 1, '\r', n - static_cast<std::size_t>(q + 1 - p))))
        ++crs;
    return crs == pairs;
}

// Turns CR LF, lone CR and lone LF each into CR LF: "a\nb\r\rc" becomes "a\r\nb\r\n\r\nc". Text
// between line ends is copied in whole runs, with from marking the first byte not yet copied.
QByteArray withCrLf(std::string_view s)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(s.size() + s.size() / 8 + 16));
    const std::size_t n = s.size();
    std::size_t from = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = s[i];
        if (c != '\r' && c != '\n')
            continue;
        out.append(s.data() + from, static_cast<qsizetype>(i - from));
        out.append("\r\n", 2);
        // Skips the LF of a pair, which would otherwise count as a second line end.
        if (c == '\r' && i + 1 < n && s[i + 1] == '\n')
            ++i;
        from = i + 1;
    }
    out.append(s.data() + from, static_cast<qsizetype>(n - from));
    return out;
}

QString displayName(const DocumentFormat &format)
{
    switch (format.encoding) {
    case Encoding::Big5: return QStringLiteral("Big5");
    case Encoding::Utf8: return format.byteOrderMark ? QStringLiteral("UTF-8 BOM") : QStringLiteral("UTF-8");
    case Encoding::Utf16LE: return QStringLiteral("UTF-16LE");
    case Encoding::Utf16BE: return QStringLiteral("UTF-16BE");
    }
    return {};
}

} // namespace docformat
