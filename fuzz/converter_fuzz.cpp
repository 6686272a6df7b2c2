// The markup-to-HTML converter against a plain model of its rules: each row
// of the table replaces every occurrence of its pattern, left to right,
// never overlapping, skipping a match that starts on the second byte of a
// double-byte character (an odd run of lead-range bytes right before it).
//
// The first input byte picks what is checked:
//   even: MarkupToHtml on the rest of the input;
//   odd:  AnsiReplaceAll with a pattern and replacement taken from the input
//         (lengths in the next two bytes), on the rest.
#include "markup/converter.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool leadRange(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

bool isSecondByte(const std::string &text, std::size_t p)
{
    std::size_t run = 0;
    while (p > run && leadRange(static_cast<unsigned char>(text[p - 1 - run])))
        ++run;
    return run % 2 == 1;
}

std::string replaceAll(const std::string &text, std::string_view pattern, std::string_view replacement)
{
    if (pattern.empty())
        return text;
    std::string out;
    std::size_t p = 0, copied = 0;
    while (p + pattern.size() <= text.size()) {
        if (text.compare(p, pattern.size(), pattern) == 0 && !isSecondByte(text, p)) {
            out.append(text, copied, p - copied);
            out.append(replacement);
            p += pattern.size();
            copied = p;
        } else {
            ++p;
        }
    }
    out.append(text, copied, std::string::npos);
    return out;
}

// The conversion table, written out once more on its own.
constexpr std::string_view kTable[][2] = {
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
};

void expectSame(const QByteArray &got, const std::string &want, const char *what)
{
    if (std::string_view(got.constData(), static_cast<std::size_t>(got.size())) == want)
        return;
    std::fprintf(stderr, "%s differs from the model: %lld bytes, model %zu bytes\n", what,
                 static_cast<long long>(got.size()), want.size());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    if (in.ConsumeIntegral<std::uint8_t>() % 2 == 0) {
        const std::string text = in.ConsumeRemainingBytesAsString();
        std::string want = text;
        for (const auto &row : kTable)
            want = replaceAll(want, row[0], row[1]);
        expectSame(MarkupToHtml(QByteArray(text.data(), static_cast<qsizetype>(text.size()))), want,
                   "MarkupToHtml");
    } else {
        const std::string pattern = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 12));
        const std::string replacement = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 12));
        const std::string text = in.ConsumeRemainingBytesAsString();
        expectSame(AnsiReplaceAll(QByteArray(text.data(), static_cast<qsizetype>(text.size())), pattern, replacement),
                   replaceAll(text, pattern, replacement), "AnsiReplaceAll");
    }
    return 0;
}
