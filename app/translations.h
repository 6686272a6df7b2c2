// Qt's own texts (dialog buttons, file dialog labels) in the program's
// language, whatever the system's locale.
#pragma once

class QTranslator;

// Loads Qt's Traditional Chinese translations into the application and
// returns them (owned by the application); null when they are not installed
// (the texts then stay English). Makes Taiwan's locale the default one.
QTranslator *installQtTranslations();
