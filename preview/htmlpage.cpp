/*
 * Builds complete HTML pages from editor text and normalises line ends. Both page builders put the
 * output of MarkupToHtml between a fixed head and the shared tail. Only the preview page then has
 * its breaks rewritten, after wrapping, so the tail ends in CR LF too.
 */
#include "preview/htmlpage.h"

#include "markup/converter.h"

QByteArrayList splitLines(const QByteArray &text)
{
    QByteArrayList lines;
    const char *const begin = text.constData();
    const char *const end = begin + text.size();
    const char *start = begin;
    for (const char *p = begin; p < end; ++p) {
        if (*p != '\r' && *p != '\n')
            continue;
        lines.append(QByteArray(start, p - start));
        // CR LF counts as one break: "a\r\n\r\nb" gives "a", an empty line and "b".
        if (*p == '\r' && p + 1 < end && p[1] == '\n')
            ++p;
        start = p + 1;
    }
    // After a final break start equals end, so no empty last line is added.
    if (start < end)
        lines.append(QByteArray(start, end - start));
    return lines;
}

QByteArray joinLines(const QByteArrayList &lines)
{
    qsizetype size = 0;
    for (const QByteArray &line : lines)
        size += line.size() + 2;
    QByteArray text;
    text.reserve(size);
    for (const QByteArray &line : lines) {
        text.append(line);
        text.append("\r\n", 2);
    }
    return text;
}

QByteArray withCrLfLineEnds(const QByteArray &text)
{
    QByteArray out;
    // Only an estimate: append grows the buffer when many lone breaks become two bytes.
    out.reserve(text.size() + text.size() / 32 + 2);
    const char *p = text.constData();
    const char *const end = p + text.size();
    while (p < end) {
        const char *lineEnd = p;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;
        out.append(p, lineEnd - p);
        // Also reached when the last line stops at the end of the text: "a\nb" becomes
        // "a\r\nb\r\n".
        out.append("\r\n", 2);
        if (lineEnd < end && *lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n')
            ++lineEnd;
        p = lineEnd + 1;
    }
    return out;
}

namespace {

QByteArray wrap(std::string_view head, const QByteArray &body)
{
    QByteArray page;
    page.reserve(static_cast<qsizetype>(head.size() + kPageTail.size()) + body.size());
    page.append(head.data(), static_cast<qsizetype>(head.size()));
    page.append(body);
    page.append(kPageTail.data(), static_cast<qsizetype>(kPageTail.size()));
    return page;
}

} // namespace

QByteArray inPlacePage(const QByteArray &linesText, bool utf8)
{
    return wrap(kInPlaceHead, MarkupToHtml(linesText, !utf8));
}

QByteArray previewDocument(const QByteArray &linesText, bool utf8)
{
    // The browser is handed the page as a list of lines, each written back
    // followed by CR LF.
    return withCrLfLineEnds(wrap(utf8 ? kPreviewHeadUtf8 : kPreviewHead, MarkupToHtml(linesText, !utf8)));
}
