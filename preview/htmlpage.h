// The two HTML pages built from the editor text: the bare page that the
// in-place conversion writes back into the editor, and the Big5 page that the
// preview window's browser receives. Both work on CP950 byte strings.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <string_view>

// Splits a text into lines at CR LF, a lone CR or a lone LF. A final line
// break does not start another, empty line; an empty text has no lines.
QByteArrayList splitLines(const QByteArray &text);
// Every line followed by CR LF.
QByteArray joinLines(const QByteArrayList &lines);
// joinLines(splitLines(text)) in one pass: every line break written as CR LF,
// and a CR LF added after a last line that has none.
QByteArray withCrLfLineEnds(const QByteArray &text);

// Start of the preview page: declares zh-tw and Big5, body margins 2 and 5,
// and opens the preformatted element. 177 bytes.
inline constexpr std::string_view kPreviewHead =
    "<HTML><head><meta http-equiv=\"Content-Language\" content=\"zh-tw\">"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\"></head>"
    "<body leftmargin=\"2\" topmargin=\"5\"><Pre>";
// The same for a UTF-8 document, declaring UTF-8.
inline constexpr std::string_view kPreviewHeadUtf8 =
    "<HTML><head><meta http-equiv=\"Content-Language\" content=\"zh-tw\">"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>"
    "<body leftmargin=\"2\" topmargin=\"5\"><Pre>";
inline constexpr std::string_view kInPlaceHead = "<HTML><body><Pre>";
inline constexpr std::string_view kPageTail = "</Pre></body></HTML>";

// `linesText` is the editor text with every line followed by CR LF.
// The page that replaces the editor text: the converted text between
// kInPlaceHead and kPageTail.
// A UTF-8 text (utf8) is converted without the second-byte rule.
QByteArray inPlacePage(const QByteArray &linesText, bool utf8 = false);
// The exact bytes the browser receives: kPreviewHead, the converted text and
// kPageTail, with every line break written as CR LF and a CR LF at the end.
// A UTF-8 text's page declares UTF-8 (kPreviewHeadUtf8).
QByteArray previewDocument(const QByteArray &linesText, bool utf8 = false);
