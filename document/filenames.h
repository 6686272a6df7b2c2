// The name of a document file as the main window's caption shows it.
#pragma once

#include <QString>

// The file's name without its folder. For a Windows-style path (a drive
// letter or a UNC name) that is the part after the last backslash or colon,
// where a byte that is the second byte of a double-byte character never
// counts as a backslash (功 is A5 5C). Elsewhere the platform's separators.
QString captionName(const QString &path);
