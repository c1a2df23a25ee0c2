#pragma once
// The operator reads Portuguese: Qt's own texts (file, print and input
// dialogs) from the installed translations, and pt_BR as the locale of
// calendars and the like.

#include <QString>
#include <functional>

class QCoreApplication;

namespace brelmok::app {

// Once per process; later calls do nothing. Without the translations
// installed the dialogs stay in English and the log says so once.
void instalarTraducoes(QCoreApplication& app, const std::function<void(const QString&)>& log);

}  // namespace brelmok::app
