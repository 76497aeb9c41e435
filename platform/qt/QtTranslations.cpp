// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::Literals::StringLiterals;

namespace kronalo {

QTranslator* loadQtTranslations(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    // Qt Base's alone: the program uses no other Qt module with texts of its own.
    if (!translator->load(u"qtbase_ja"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace kronalo
