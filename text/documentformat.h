// The form of a document's file: its character set, its byte-order mark and
// its line ends, told from the file's bytes when it is read and kept with the
// text, so that a save writes the file back as it came.
//
// Two character sets are kept in the editor: CP950 (Big5) and UTF-8. A
// UTF-16 file is edited as UTF-8 text and turned back into UTF-16 when it is
// written. Whatever the form, the text in the editor holds CR LF line ends;
// the form says what a save writes for them.
#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>

enum class Encoding : unsigned char { Big5, Utf8, Utf16LE, Utf16BE };

struct DocumentFormat
{
    Encoding encoding = Encoding::Big5;
    bool byteOrderMark = false;
    bool lfLineEnds = false; // every line ends in LF alone

    // Whether the editor's positions count UTF-8 bytes (else CP950 bytes).
    bool unicode() const { return encoding != Encoding::Big5; }
    bool operator==(const DocumentFormat &) const = default;
};

namespace docformat {

// How much of a file's start tells whether it is text.
constexpr std::size_t kSniffBytes = 64 * 1024;

// The form of a file's bytes: a UTF-8 mark, or valid UTF-8 holding at least
// one multi-byte character, is UTF-8; a UTF-16 mark is UTF-16; everything
// else is Big5. Lines end in LF when the text has LF line ends and no CR.
DocumentFormat detect(std::string_view bytes);
// detect() for a loader that checks the UTF-8 itself as it goes: a text
// whose start (the first part validUtf8 checks alone) is UTF-8 is taken for
// UTF-8. If the rest is not, the text is Big5 (as detect() would say).
DocumentFormat detectCheckingUtf8Start(std::string_view bytes);

// Whether the start of a file (up to kSniffBytes) holds what no text file
// does: NUL bytes (outside UTF-16), or many control bytes and bytes that
// are no character in any of the forms above.
bool looksBinary(std::string_view start);

// The text of a file in the editor's form: its bytes without the mark, in
// CP950 or UTF-8 as the format says (UTF-16 turned into UTF-8). Line ends
// stay as they are.
QByteArray editorBytes(std::string_view file, const DocumentFormat &format);

// The file's bytes for a text in the editor's form (CR LF line ends): the
// mark put back, LF line ends written as LF, UTF-16 encoded again.
QByteArray fileBytes(QByteArray text, const DocumentFormat &format);

// Whether every line end of a text is CR LF already.
bool crLfOnly(std::string_view text);
// The text with every line end (CR LF, a lone CR, a lone LF) made CR LF.
QByteArray withCrLf(std::string_view text);

// The name of the character set as the status bar and the Save As dialog
// show it ("Big5", "UTF-8", "UTF-16LE", ...).
QString displayName(const DocumentFormat &format);

} // namespace docformat
