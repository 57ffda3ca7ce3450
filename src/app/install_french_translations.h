#pragma once

class QCoreApplication;

// The application is French whatever the desktop's language. Qt draws some texts itself (the file and
// print dialogs, the standard buttons, the context menus of the text fields and selectable texts): they
// come from Qt's French catalogue (Debian's qt6-translations-l10n), and what Qt formats by locale (dates
// and sizes in the file dialogs, the calendar) follows French rules.
// Returns false when the catalogue cannot be loaded; Qt's own texts then stay in English.
bool installFrenchTranslations(QCoreApplication &app);
