// Document files: a file read into the editor area, the editor's text
// written back, and the program's messages for what goes wrong.
//
// A file is the text's bytes, nothing added: CP950, or for a file that is
// UTF-8 or UTF-16 (see docformat::detect) that form, which the editor keeps
// for the save. The editor area turns every line end into CR LF on the way
// in (see EditorArea::loadText); a save writes what the form says.
#pragma once

#include "text/documentformat.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class EditorArea;

namespace textfile {

QString cannotOpenMessage(const QString &path);
QString cannotCreateMessage(const QString &path);
QString failedToSaveMessage();

// Reads the whole file into the editor. A file that cannot be read to its
// end (missing, not a plain file, shrinking under the reader, an I/O error)
// raises PlumoraError "Cannot open file <path>", and the editor keeps its
// text, modified flag and undo step.
//
// A large file is read and put into the editor a part at a time, with
// `meanwhile` run between the parts (see EditorArea::loadText).
void load(EditorArea &editor, const QString &path, const std::function<void()> &meanwhile = {});

// Replaces the editor's text by the text of a file's bytes (a snapshot's),
// in the form given, or else in the form they are told to have, as setText
// does: no undo record, modified.
void setText(EditorArea &editor, const QByteArray &file, const std::optional<DocumentFormat> &form = std::nullopt);

// Whether the file's start holds what no text file does (see
// docformat::looksBinary). False for a file that cannot be read: the load
// tells that.
bool looksBinary(const QString &path);

// The exact bytes that a save writes for the editor's text.
QByteArray savedBytes(const EditorArea &editor);

// Writes savedBytes(editor) to path (see write).
void save(const EditorArea &editor, const QString &path);

// Replaces the file at path by bytes, or creates it. Raises PlumoraError:
// "Cannot create file <path>" when it cannot be created or replaced (a
// read-only file, a missing folder), "Failed to Save Stream" when the write
// fails; either way the old file is still whole.
//
// Where it is safe, the bytes go to a new file beside the target, reach the
// disk and take its place by a rename, and the folder is synced. A file with
// other hard links, whose owner or group a new file could not keep, or in a
// folder where no new file may be made is rewritten in place instead, after
// a private copy of its old contents, which is written back if the write
// fails. The file's mode, owner and links stay as they were. Before such a
// rewrite starts, the new bytes are kept on the disk in the journal folder
// (see RewriteJournal in snapshots.h) until the rewrite is on the disk too:
// killed or cut off in between, the program offers them back at its next
// start.
void write(const QString &path, const QByteArray &bytes);

// The folder of the rewrites' journal (the snapshot folder); none by default.
void setJournalFolder(const QString &folder);

namespace testing {
// Called after every block that load reads, with the bytes read so far: a
// test changes the file under the reader here.
extern std::function<void(qint64 bytesRead)> afterBlockRead;
// Called during a rewrite in place: once its journal is on the disk, after
// every block written to the file, and once the file is synced, with the
// bytes written so far: a test ends the process here.
enum class RewriteStep { JournalKept, BlockWritten, Synced };
extern std::function<void(RewriteStep, qint64 written)> duringRewrite;
} // namespace testing

} // namespace textfile
