#include "text/codepage.h"

#include <gtest/gtest.h>

#include <random>

using namespace cp950;

TEST(CodePage, KnownCharactersAndTheirBytes)
{
    struct Row { const char *name; QByteArray big5; QString unicode; };
    const Row rows[] = {
        {"ascii", "abc[]", QStringLiteral("abc[]")},
        {"jia and yi", "\xA5\xD2\xA4\x41", QStringLiteral("甲乙")},
        {"trail 5C (gong)", "\xA5\x5C", QStringLiteral("功")},
        {"trail 5B (jiu)", "\xA4\x5B", QStringLiteral("久")},
        {"small question mark", "\xA1\x53", QString(QChar(0xFE56))},
        {"full-width at", "\xA2\x49", QString(QChar(0xFF20))},
        {"line break", "\r\n", QStringLiteral("\r\n")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(toUnicode(std::string_view(r.big5.constData(), r.big5.size())), r.unicode);
        EXPECT_EQ(fromUnicode(r.unicode), r.big5);
    }
}

TEST(CodePage, CharactersOutsideCp950BecomeQuestionMarks)
{
    EXPECT_EQ(fromUnicode(QStringLiteral("a\U0001F600b")), QByteArray("a?b"));   // emoji
    EXPECT_EQ(fromUnicode(QStringLiteral("这")), QByteArray("?"));              // simplified only
    EXPECT_EQ(representable(QStringLiteral("x这\U0001F600甲")), QStringLiteral("x??甲"));
}

TEST(CodePage, AnyBytesSurviveTheRoundTrip)
{
    std::mt19937 rng(950);
    for (int round = 0; round < 40; ++round) {
        QByteArray bytes(4096, '\0');
        // Any bytes, and (every other round) long runs of double-byte
        // characters: a lead byte, then mostly a second byte.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(round % 2 == 0 ? rng() : i % 2 == 0 ? 0x81 + rng() % 0x7E : rng() % 8 ? 0x40 + rng() % 0xBF : rng());
        const QByteArray utf8 = toUtf8(std::string_view(bytes.constData(), bytes.size()));
        EXPECT_EQ(fromUtf8(std::string_view(utf8.constData(), utf8.size())), bytes);
        EXPECT_EQ(lengthOfUtf8(utf8.constData(), utf8.size()), bytes.size());
    }
}

TEST(CodePage, BoundariesAndTrailBytes)
{
    // 久 = A4 5B, then "b]": the 5B is a second byte, never a bracket.
    const std::string text = "\xA4\x5B" "b]\xA5\x5C";
    const std::vector<bool> starts = characterStarts(text);
    const std::vector<bool> expected{true, false, true, true, true, false};
    EXPECT_EQ(starts, expected);
    EXPECT_FALSE(beginsCharacter(text, 1));
    EXPECT_TRUE(beginsCharacter(text, 2));
    EXPECT_TRUE(beginsCharacter(text, text.size()));

    TrailByteTracker t;
    std::vector<bool> trail;
    for (unsigned char b : text) {
        trail.push_back(t.nextIsTrail());
        t.feed(b);
    }
    EXPECT_EQ(trail, (std::vector<bool>{false, true, false, false, false, true}));
}

TEST(CodePage, LineEndsNormalised)
{
    const std::string in = "a\nb\rc\r\nd";
    EXPECT_EQ(toUtf8(in, true), QByteArray("a\r\nb\r\nc\r\nd"));
    EXPECT_EQ(toUtf8(in, false), QByteArray(in.c_str()));
}

TEST(CodePage, Utf8OffsetsStayOnCharacters)
{
    const QByteArray u = QStringLiteral("a甲b").toUtf8(); // CP950: a(1) 甲(2) b(1)
    EXPECT_EQ(utf8OffsetOf(u.constData(), u.size(), 1), 1u);
    EXPECT_EQ(utf8OffsetOf(u.constData(), u.size(), 2), 1u); // inside 甲: its start
    EXPECT_EQ(utf8OffsetOf(u.constData(), u.size(), 3), 4u);
    EXPECT_EQ(utf8OffsetOf(u.constData(), u.size(), 9), static_cast<std::size_t>(u.size()));
}

// The editor widget hands out no buffer at all for an empty document (a null
// pointer), and the caret display asks for the length of that empty range.
TEST(CodePage, EmptyRangeWithoutABuffer)
{
    EXPECT_EQ(lengthOfUtf8(nullptr, 0), 0);
    EXPECT_EQ(lengthOfUtf8(std::string_view()), 0);
    EXPECT_EQ(utf8OffsetOf(nullptr, 0, 3), 0u);
}

// The ten pairs that share their character with another pair.
TEST(CodePage, PairsThatShareACharacterDecodeToItWhenAsked)
{
    struct Row { std::uint16_t code; char16_t character; std::uint16_t twin; };
    const Row rows[] = {
        {0xA2A4, u'═', 0xF9F9}, {0xA2A5, u'╞', 0xF9E9}, {0xA2A6, u'╪', 0xF9EA}, {0xA2A7, u'╡', 0xF9EB},
        {0xA2CC, u'十', 0xA451}, {0xA2CE, u'卅', 0xA4CA}, {0xF9FA, u'╭', 0xA27E}, {0xF9FB, u'╮', 0xA2A1},
        {0xF9FC, u'╰', 0xA2A2}, {0xF9FD, u'╯', 0xA2A3},
    };
    int found = 0;
    for (int code = 0x8140; code <= 0xFEFE; ++code)
        found += sharedPairCharacter(static_cast<std::uint16_t>(code)) != 0;
    EXPECT_EQ(found, 10);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(sharedPairCharacter(r.code), r.character);
        const char bytes[] = {'x', static_cast<char>(r.code >> 8), static_cast<char>(r.code & 0xFF), 'y'};
        std::vector<SharedPair> shared;
        const QByteArray utf8 = toUtf8(std::string_view(bytes, 4), false, shared);
        EXPECT_EQ(QString::fromUtf8(utf8), QStringLiteral("x") + QChar(r.character) + QStringLiteral("y"));
        ASSERT_EQ(shared.size(), 1u);
        EXPECT_EQ(shared[0].utf8Offset, 1u);
        EXPECT_EQ(shared[0].code, r.code);
        // The character itself encodes to its twin; the plain decoding keeps the bytes.
        const char twin[] = {static_cast<char>(r.twin >> 8), static_cast<char>(r.twin & 0xFF)};
        EXPECT_EQ(fromUnicode(QString(QChar(r.character))), QByteArray(twin, 2));
        const QByteArray plain = toUtf8(std::string_view(bytes, 4));
        EXPECT_EQ(fromUtf8(std::string_view(plain.constData(), plain.size())), QByteArray(bytes, 4));
    }
}

// Decoding a whole text, ASCII runs taken sixteen bytes at a time, against
// decoding it one character at a time; and the line lengths given on the
// way against a count of the result. Runs of every length up to 40 cross
// the 16-byte blocks at every offset, and the text's end cuts some short.
TEST(CodePage, DecodingInOneGoMatchesCharacterByCharacter)
{
    std::mt19937 rng(27);
    const std::vector<std::string> others = {
        "\r\n", "\r", "\n", "\xA5\xD2", "\xA4\x5B", "\xA2\xCC" /* shared */, "\x80", "\xFF",
        "\x85\x40" /* undefined */, "\x81" /* lone lead before ASCII */, "\xF9\xFE",
    };
    QByteArray out; // reused, as the editor's loading does
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> pieces;
        const int count = static_cast<int>(rng() % 12);
        for (int k = 0; k < count; ++k) {
            const unsigned kind = rng() % 3;
            if (kind == 0) {
                std::string run(rng() % 41, 'x');
                for (char &c : run)
                    c = static_cast<char>(0x20 + rng() % 0x5F);
                pieces.push_back(run);
            } else if (kind == 1) {
                // A run of lead bytes each followed by any byte: characters,
                // undefined and shared pairs, and second bytes that are none.
                std::string run;
                for (unsigned m = rng() % 60; m > 0; --m) {
                    run += static_cast<char>(0x81 + rng() % 0x7E);
                    run += static_cast<char>(rng() % 4 ? 0x40 + rng() % 0xBF : rng() % 0x100);
                }
                pieces.push_back(run);
            } else {
                pieces.push_back(others[rng() % others.size()]);
            }
        }
        std::string text;
        QByteArray expected;
        std::vector<SharedPair> expectedShared;
        for (const std::string &p : pieces)
            text += p;
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t len = text.compare(i, 2, "\r\n") == 0 ? 2 : charLength(text, i);
            std::vector<SharedPair> one;
            const QByteArray u = toUtf8(std::string_view(text).substr(i, len), true, one);
            for (SharedPair s : one)
                expectedShared.push_back({s.utf8Offset + static_cast<std::size_t>(expected.size()), s.code});
            expected += u;
            i += len;
        }
        std::vector<std::int64_t> expectedLines;
        for (qsizetype from = 0;;) {
            const qsizetype end = expected.indexOf("\r\n", from);
            const qsizetype stop = end < 0 ? expected.size() : end + 2;
            expectedLines.push_back(lengthOfUtf8(expected.constData() + from, static_cast<std::size_t>(stop - from)));
            if (end < 0)
                break;
            from = stop;
        }
        SCOPED_TRACE(round);
        std::vector<SharedPair> shared;
        std::vector<std::int64_t> lines;
        toUtf8Lines(text, out, shared, lines);
        EXPECT_EQ(out, expected);
        EXPECT_EQ(lines, expectedLines);
        ASSERT_EQ(shared.size(), expectedShared.size());
        for (std::size_t k = 0; k < shared.size(); ++k) {
            EXPECT_EQ(shared[k].utf8Offset, expectedShared[k].utf8Offset);
            EXPECT_EQ(shared[k].code, expectedShared[k].code);
        }
        // Without the line ends made CR LF, runs go through them too.
        const QByteArray kept = toUtf8(text, false);
        EXPECT_EQ(fromUtf8(std::string_view(kept.constData(), kept.size())), QByteArray::fromStdString(text));
    }
}
