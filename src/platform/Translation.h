#pragma once

// Qt's own texts (standard buttons, file dialogs) in Chinese, whatever the locale: the
// program's whole interface is Chinese. Loads qtbase_zh_CN from Qt's translations folder,
// with the few texts it lacks.
// Call once after the application object exists; false when the translation is missing.
bool installQtChineseTranslation();
