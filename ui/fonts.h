// The program's Ming typeface, for every window that uses it.
#pragma once

#include <QString>

// The family to ask for when a window wants "新細明體": that typeface when it
// is installed (under its Chinese or its English name), otherwise the Ming
// typeface "AR PL UMing TW", otherwise any installed Traditional Chinese
// family. Needs a QGuiApplication.
QString mingFamily();
