// ZQM markup to HTML: a fixed, ordered list of literal replace-all steps on
// CP950 byte strings. No parser, no pairing of tags, no escaping.
#pragma once

#include <QByteArray>
#include <span>
#include <string_view>

// One row of the conversion table: every occurrence of `pattern` becomes
// `replacement`.
struct MarkupStep
{
    std::string_view pattern;
    std::string_view replacement;
};

// The 35 rows, in the order MarkupToHtml applies them.
std::span<const MarkupStep> markupSteps();

// Replaces every occurrence of `pattern` in `text` by `replacement`, the way
// the Windows ANSI string routines do it in replace-all, case-sensitive mode:
//  - exact byte comparison, searching left to right;
//  - a match at p is rejected when p is the second byte of a double-byte
//    character, that is when the run of bytes 0x81-0xFE right before p (back
//    to a byte outside that range or the start of the text) has odd length;
//    the search then goes on at p + 1;
//  - after an accepted match the search resumes right after the pattern, so
//    matches never overlap and inserted text is not searched again.
// Linear in the size of `text`. Returns `text` itself (shared, not copied)
// when no match is accepted. An empty pattern matches nothing.
QByteArray AnsiReplaceAll(const QByteArray &text, std::string_view pattern, std::string_view replacement);

// Runs every step of markupSteps() in order, each on the result of the one
// before. An empty text gives an empty text. UTF-8 text has no second bytes
// in the ASCII range: without secondByteRule every match is taken.
QByteArray MarkupToHtml(const QByteArray &markup, bool secondByteRule = true);
