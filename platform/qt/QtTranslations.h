// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own texts in Japanese: the standard dialogs (colour and file choosers,
// message boxes) and every other text Qt draws, from the translations Qt ships.
#pragma once

class QCoreApplication;
class QTranslator;

namespace kronalo {

// Installs Qt's Japanese catalogue on the application, whatever the system's
// language: the program's own texts are Japanese. The catalogue, owned by the
// application, or null when it is not installed.
QTranslator* loadQtTranslations(QCoreApplication& app);

} // namespace kronalo
