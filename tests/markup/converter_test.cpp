#include "markup/converter.h"

#include "text/codepage.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Test texts are written in UTF-8 here and handed to the converter in CP950.
QByteArray big5(const char *utf8)
{
    return cp950::fromUtf8(utf8);
}

// The replace-all rules taken literally, walking back from every match: the
// model the fast routine must agree with.
QByteArray modelReplaceAll(const QByteArray &text, std::string_view pattern, std::string_view replacement)
{
    QByteArray out;
    qsizetype i = 0;
    const auto n = text.size();
    const auto m = static_cast<qsizetype>(pattern.size());
    while (i < n) {
        if (m > 0 && i + m <= n && std::string_view(text.constData() + i, m) == pattern) {
            qsizetype run = 0;
            for (qsizetype k = i - 1; k >= 0 && cp950::isLeadByte(static_cast<unsigned char>(text[k])); --k)
                ++run;
            if (run % 2 == 0) {
                out.append(replacement.data(), static_cast<qsizetype>(replacement.size()));
                i += m;
                continue;
            }
        }
        out.append(text[i]);
        ++i;
    }
    return out;
}

TEST(MarkupToHtmlTable, HasThirtyFiveStepsWithTheBig5QuotationHeading)
{
    const auto steps = markupSteps();
    ASSERT_EQ(steps.size(), 35u);
    EXPECT_EQ(steps[22].pattern, "[quote]");
    EXPECT_NE(steps[22].replacement.find("size=\"2\">\xA4\xDE\xA8\xA5:</font>"), std::string_view::npos);
    EXPECT_EQ(big5("引言:"), QByteArray("\xA4\xDE\xA8\xA5:"));
    for (const MarkupStep &step : steps)
        EXPECT_EQ(step.replacement.find_first_of("[]"), std::string_view::npos) << step.pattern;
}

TEST(MarkupToHtmlTable, TestTextsHoldBracketsAsSecondBytes)
{
    // The second-byte cases below rely on these byte values.
    EXPECT_EQ(big5("久"), QByteArray("\xA4\x5B"));
    EXPECT_EQ(big5("加"), QByteArray("\xA5\x5B"));
    EXPECT_EQ(big5("也"), QByteArray("\xA4\x5D"));
    EXPECT_EQ(big5("中"), QByteArray("\xA4\xA4"));
}

struct ConversionCase
{
    const char *name;
    const char *markup; // UTF-8
    const char *html;   // UTF-8
};

class MarkupToHtmlCases : public testing::TestWithParam<ConversionCase>
{
};

TEST_P(MarkupToHtmlCases, Converts)
{
    EXPECT_EQ(MarkupToHtml(big5(GetParam().markup)), big5(GetParam().html));
}

const ConversionCase kConversionCases[] = {
    {"Empty", "", ""},
    {"NoPattern", "純文字 plain <text> & \"quotes\"\r\n第二行", "純文字 plain <text> & \"quotes\"\r\n第二行"},
    {"FixedNameTags",
     "[b]1[/b][i]2[/i][u]3[/u][s]4[/s][left]5[/left][center]6[/center][right]7[/right][code]8[/code]",
     "<b>1</b><i>2</i><u>3</u><s>4</s><div align=\"left\">5</div id=\"left\"><center>6</center>"
     "<div align=right>7</div id=right><pre id=\"code\">8</pre id=\"code\">"},
    {"Left", "[left]甲[/left]", "<div align=\"left\">甲</div id=\"left\">"},
    {"HorizontalRule", "[hr]", "<hr noshade size=\"1\">"},
    {"Link", "[url=\"這裡輸入網址\"]請輸入超連結文字[/url]", "<a href=\"這裡輸入網址\">請輸入超連結文字</a>"},
    {"MailLink", "[url=\"mailto:請輸入電子信箱\"]請輸入簡短稱呼[/url]",
     "<a href=\"mailto:請輸入電子信箱\">請輸入簡短稱呼</a>"},
    {"LinkKeepsBlankAfterTag", "[url=\"a\"] b[/url]", "<a href=\"a\"> b</a>"},
    {"Image", "[img]請輸入圖片網址[/img]", "<img src=\"請輸入圖片網址\">"},
    {"List", "[list][*]甲[/*][*]乙[/*][/list]", "<ul><li>甲</li><li>乙</li></ul>"},
    {"Quote", "[quote]引文[/quote]",
     "<blockquote id=\"quote\"><font id=\"quote\" size=\"2\">引言:</font><hr height=\"1\" noshade id=\"quote\">"
     "<br/>引文<br/><hr height=\"1\" noshade id=\"quote\"></blockquote id=\"quote\">"},
    {"TwoQuotes", "[quote]a[/quote][quote]b[/quote]",
     "<blockquote id=\"quote\"><font id=\"quote\" size=\"2\">引言:</font><hr height=\"1\" noshade id=\"quote\">"
     "<br/>a<br/><hr height=\"1\" noshade id=\"quote\"></blockquote id=\"quote\">"
     "<blockquote id=\"quote\"><font id=\"quote\" size=\"2\">引言:</font><hr height=\"1\" noshade id=\"quote\">"
     "<br/>b<br/><hr height=\"1\" noshade id=\"quote\"></blockquote id=\"quote\">"},
    {"Font", "[font=Arial] 你好[/font=Arial] ", "<font face=\"Arial\">你好</font id=\"Arial\">"},
    {"Size", "[size=3] 你好[/size=3] ", "<font size=\"3\">你好</font id=\"3\">"},
    {"SizeSelectionEndingInBlank", "[size=3] 你好 [/size=3] ", "<font size=\"3\">你好 </font id=\"3\">"},
    {"Colour", " [red] 你好[/red] ", "<font color=\"red\">你好</font id=\"red\">"},
    {"ColourSelectionEndingInBlank", " [red] 你好 [/red] ", "<font color=\"red\">你好<font color=\"/red\">"},
    {"SymbolBracketsThenBlank", "[重要] 明天", "[重要\">明天"},
    {"BlankBeforeBracket", "請看 [重要] 明天", "請看<font color=\"重要\">明天"},
    {"UpperCaseTags", "[B]x[/B]", "[B]x</font id=\"B]"},
    {"NestedBrackets", "[[b]]", "[<b>]"},
    {"QuoteBracket", "他說\"好\"]", "他說\"好\">"},
    {"OnlyBracketBlank", "] ", "\">"},
    {"UnpairedTag", "[b]甲", "<b>甲"},
    {"LineBreaksKept", "[b]甲\r\n乙[/b]\r\n\r\n", "<b>甲\r\n乙</b>\r\n\r\n"},
    // No pattern matches from the second byte of a character: a bracket
    // there is part of the character, not markup.
    {"SlashAfterSecondByteBracket", "加/減", "加/減"},
    {"BlankAfterSecondByteBracket", "也 好", "也 好"},
    {"TagPatternStartingOnSecondByte", "久b]", "久b]"},
    {"TagAfterDoubleByteText", "中文[b]字[/b]", "中文<b>字</b>"},
};

INSTANTIATE_TEST_SUITE_P(Examples, MarkupToHtmlCases, testing::ValuesIn(kConversionCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MarkupToHtml, LeavesItsArgumentUnchanged)
{
    QByteArray markup = "[b]x[/b]";
    QByteArray copy = markup;
    copy.detach();
    EXPECT_EQ(MarkupToHtml(markup), QByteArray("<b>x</b>"));
    EXPECT_EQ(markup, copy);
}

TEST(AnsiReplaceAll, TrailByteTestCountsTheWholeLeadByteRun)
{
    // Bytes 0x81-0xFE before '[': an odd run makes the '[' a second byte,
    // however long the run and whatever the bytes really are.
    for (int run : {0, 1, 2, 3, 1000, 1001}) {
        const QByteArray text = QByteArray(run, '\xA4') + "[b]";
        const QByteArray expected = run % 2 ? text : QByteArray(run, '\xA4') + "<b>";
        EXPECT_EQ(AnsiReplaceAll(text, "[b]", "<b>"), expected) << "run " << run;
    }
    // A byte below 0x81 ends the run (here the second byte 0x40 of 一).
    EXPECT_EQ(AnsiReplaceAll("\xA4\xA4\xA4\x40[b]", "[b]", "<b>"), QByteArray("\xA4\xA4\xA4\x40<b>"));
}

TEST(AnsiReplaceAll, MatchingRules)
{
    struct Row
    {
        const char *why;
        QByteArray text;
        const char *pattern;
        const char *replacement;
        QByteArray expected;
    };
    const Row rows[] = {
        {"case matters", "[B][b]", "[b]", "<b>", "[B]<b>"},
        {"matches do not overlap", "aaaaa", "aa", "X", "XXa"},
        {"inserted text is not searched again", "ab", "a", "aa", "aab"},
        {"a rejected match resumes at the next byte", "\xA4[[[", "[[", "<", "\xA4[<"},
        {"a rejected match can leave nothing to match", "\xA4[[x", "[[", "<", "\xA4[[x"},
        {"the run before a match counts bytes of earlier matches", "\xA4\xA4\xA4", "\xA4", "X", "X\xA4X"},
        {"empty pattern matches nothing", "abc", "", "X", "abc"},
        {"pattern longer than the text", "[b", "[b]", "<b>", "[b"},
        {"match at the very end", "x[/", "[/", "</font id=\"", "x</font id=\""},
    };
    for (const Row &row : rows)
        EXPECT_EQ(AnsiReplaceAll(row.text, row.pattern, row.replacement), row.expected) << row.why;
}

TEST(AnsiReplaceAll, ReturnsTheSameDataWhenNothingIsReplaced)
{
    const QByteArray text = big5("加/減 也 好");
    EXPECT_TRUE(AnsiReplaceAll(text, "[/", "</font id=\"").isSharedWith(text));
    EXPECT_TRUE(AnsiReplaceAll(text, "[b]", "<b>").isSharedWith(text));
}

TEST(AnsiReplaceAll, AgreesWithTheLiteralRulesOnRandomTexts)
{
    // Bytes that make brackets second bytes, lead-byte runs of any length,
    // and the characters of the patterns.
    const char alphabet[] = {'\xA4', '\xA5', '\xDE', '[', ']', '/', ' ', '"', 'b', '=', '*', '\r', '\n'};
    std::mt19937 rng(950);
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 1);
    std::uniform_int_distribution<int> length(0, 60);
    std::vector<MarkupStep> patterns(markupSteps().begin(), markupSteps().end());
    patterns.push_back({"\xA4", "<>"});       // a pattern made of a lead byte
    patterns.push_back({"\xA4[", "\xA5"});    // a double-byte character as pattern
    patterns.push_back({"]\xA5", "\xA5\xA5"}); // one that ends in a lead byte
    for (int round = 0; round < 3000; ++round) {
        QByteArray text;
        for (int n = length(rng); n > 0; --n)
            text.append(alphabet[pick(rng)]);
        for (const MarkupStep &step : patterns) {
            ASSERT_EQ(AnsiReplaceAll(text, step.pattern, step.replacement),
                      modelReplaceAll(text, step.pattern, step.replacement))
                << "text " << text.toHex(' ').constData() << " pattern " << step.pattern;
        }
    }
}

TEST(MarkupToHtml, AgreesWithTheLiteralRulesOnTheWholeTable)
{
    std::mt19937 rng(3);
    const char *pieces[] = {"[b]", "[/b]", "[url=\"", "\"]", "[/url]", "[font=", "] ", " [", "[/", "[quote]",
                            "[/quote]", "久", "也", "加", "中", "a", "\r\n", "[size=", "[/size="};
    std::uniform_int_distribution<int> pick(0, std::size(pieces) - 1);
    for (int round = 0; round < 500; ++round) {
        QByteArray text;
        for (int n = 0; n < 30; ++n)
            text.append(big5(pieces[pick(rng)]));
        QByteArray expected = text;
        for (const MarkupStep &step : markupSteps())
            expected = modelReplaceAll(expected, step.pattern, step.replacement);
        ASSERT_EQ(MarkupToHtml(text), expected) << text.toHex(' ').constData();
    }
}

TEST(MarkupToHtml, LongTextsConvertAsOneWhole)
{
    // Long texts: tags, double-byte characters and runs of lead-range bytes
    // everywhere, with or without line breaks and other bytes that no pattern
    // holds. The result must be that of the steps run over the whole text.
    const std::vector<std::vector<const char *>> mixes = {
        {"[b]", "[/b]", "[url=\"", "\"]", "[/url]", "[font=", "] ", " [", "[/", "[quote]", "[/quote]", "久", "也",
         "加", "中", "中中中", "功", "x", "\r\n", "[size=", "[/size="},
        {"[b]", "] ", " [", "[/", "久b]", "加/", "也 ", "中中中", "\"]", "[*]"}, // no byte outside the patterns
    };
    std::mt19937 rng(20);
    for (const auto &pieces : mixes) {
        std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
        for (int size : {70000, 140000, 300000}) {
            QByteArray text;
            while (text.size() < size)
                text.append(big5(pieces[pick(rng)]));
            QByteArray expected = text;
            for (const MarkupStep &step : markupSteps())
                expected = modelReplaceAll(expected, step.pattern, step.replacement);
            ASSERT_EQ(MarkupToHtml(text), expected) << size << " bytes";
        }
    }
}

} // namespace
