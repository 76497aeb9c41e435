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
    // qt_ja is Qt's catalogue of catalogues: it brings qtbase_ja and the others with it.
    if (!translator->load(u"qt_ja"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace kronalo
