#include "preview/htmlpage.h"

#include "text/codepage.h"

#include <gtest/gtest.h>

namespace {

QByteArray big5(const char *utf8)
{
    return cp950::fromUtf8(utf8);
}

const QByteArray kHead(kPreviewHead.data(), static_cast<qsizetype>(kPreviewHead.size()));

// What the page commands read from an editor that holds `editorText`.
QByteArray linesTextOf(const QByteArray &editorText)
{
    return joinLines(splitLines(editorText));
}

TEST(PreviewHead, IsTheBig5HeadOf177Bytes)
{
    EXPECT_EQ(kPreviewHead.size(), 177u);
    EXPECT_TRUE(kHead.startsWith("<HTML><head><meta http-equiv=\"Content-Language\" content=\"zh-tw\">"));
    EXPECT_TRUE(kHead.contains("charset=big5"));
    EXPECT_TRUE(kHead.endsWith("<body leftmargin=\"2\" topmargin=\"5\"><Pre>"));
}

TEST(LineList, SplitsAtEveryKindOfLineBreak)
{
    struct Row
    {
        const char *why;
        QByteArray text;
        QByteArrayList lines;
    };
    const Row rows[] = {
        {"empty text has no lines", "", {}},
        {"text without a break", "a", {"a"}},
        {"final break adds no empty line", "a\r\n", {"a"}},
        {"a lone break is one empty line", "\r\n", {""}},
        {"CR LF, lone CR and lone LF", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"empty line before the final break", "a\r\n\r\n", {"a", ""}},
        {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
        {"CR CR LF is two breaks", "a\r\r\nb", {"a", "", "b"}},
        {"final lone CR", "a\r", {"a"}},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(splitLines(row.text), row.lines) << row.why;
        EXPECT_EQ(withCrLfLineEnds(row.text), joinLines(row.lines)) << row.why;
    }
}

TEST(LineList, JoinsWithCrLfAfterEveryLine)
{
    EXPECT_EQ(joinLines({}), QByteArray());
    EXPECT_EQ(joinLines({""}), QByteArray("\r\n"));
    EXPECT_EQ(joinLines({"a", "", "b"}), QByteArray("a\r\n\r\nb\r\n"));
}

struct PageCase
{
    const char *name;
    const char *editorText;   // UTF-8, as the editor holds it
    const char *inPlaceText;  // UTF-8, the editor text after the in-place conversion
    const char *previewBody;  // UTF-8, what follows the head in the browser's bytes
};

class PageCases : public testing::TestWithParam<PageCase>
{
};

TEST_P(PageCases, InPlacePage)
{
    const QByteArray page = inPlacePage(linesTextOf(big5(GetParam().editorText)));
    EXPECT_EQ(linesTextOf(page), big5(GetParam().inPlaceText));
}

TEST_P(PageCases, PreviewDocument)
{
    EXPECT_EQ(previewDocument(linesTextOf(big5(GetParam().editorText))), kHead + big5(GetParam().previewBody));
}

const PageCase kPageCases[] = {
    {"Empty", "", "<HTML><body><Pre></Pre></body></HTML>\r\n", "</Pre></body></HTML>\r\n"},
    {"OneLine", "[b]甲[/b]", "<HTML><body><Pre><b>甲</b>\r\n</Pre></body></HTML>\r\n",
     "<b>甲</b>\r\n</Pre></body></HTML>\r\n"},
    {"TwoLines", "[b]甲[/b]\r\n乙", "<HTML><body><Pre><b>甲</b>\r\n乙\r\n</Pre></body></HTML>\r\n",
     "<b>甲</b>\r\n乙\r\n</Pre></body></HTML>\r\n"},
    {"TwoLinesWithFinalBreak", "[b]甲[/b]\r\n乙\r\n",
     "<HTML><body><Pre><b>甲</b>\r\n乙\r\n</Pre></body></HTML>\r\n", "<b>甲</b>\r\n乙\r\n</Pre></body></HTML>\r\n"},
    {"EmptyLinesKept", "\r\n\r\n[hr]", "<HTML><body><Pre>\r\n\r\n<hr noshade size=\"1\">\r\n</Pre></body></HTML>\r\n",
     "\r\n\r\n<hr noshade size=\"1\">\r\n</Pre></body></HTML>\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Examples, PageCases, testing::ValuesIn(kPageCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(InPlacePage, WrapsTheConvertedTextExactly)
{
    EXPECT_EQ(inPlacePage(big5("[b]甲[/b]\r\n乙\r\n")), big5("<HTML><body><Pre><b>甲</b>\r\n乙\r\n</Pre></body></HTML>"));
    EXPECT_EQ(splitLines(inPlacePage(big5("[b]甲[/b]\r\n乙\r\n"))),
              QByteArrayList({big5("<HTML><body><Pre><b>甲</b>"), big5("乙"), "</Pre></body></HTML>"}));
}

TEST(InPlacePage, SecondConversionWrapsThePageAgain)
{
    const QByteArray once = linesTextOf(inPlacePage(linesTextOf(big5("[i]甲[/i]"))));
    const QByteArray twice = linesTextOf(inPlacePage(once));
    EXPECT_EQ(twice, big5("<HTML><body><Pre><HTML><body><Pre><i>甲</i>\r\n</Pre></body></HTML>\r\n"
                          "</Pre></body></HTML>\r\n"));
}

TEST(PreviewDocument, WritesEveryLineBreakAsCrLf)
{
    // Lone CR and LF from the converted text become CR LF too.
    EXPECT_EQ(previewDocument("a\nb\rc\r\n"), kHead + "a\r\nb\r\nc\r\n</Pre></body></HTML>\r\n");
    // The editor text stays Big5: no bytes are re-encoded.
    EXPECT_EQ(previewDocument(big5("也 好\r\n")), kHead + big5("也 好\r\n</Pre></body></HTML>\r\n"));
}

} // namespace
