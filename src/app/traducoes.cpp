/*
 * Sets pt_BR as the default locale and loads Qt's own translations, keeping that locale even when
 * the translation file cannot be loaded.
 */
#include "traducoes.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace brelmok::app {

void instalarTraducoes(QCoreApplication& app, const std::function<void(const QString&)>& log) {
    static bool feito = false;
    if (feito) return;
    // Set before the attempt, so a failed load is neither retried nor logged again.
    feito = true;
    const QLocale ptBr(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(ptBr);
    const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* traducao = new QTranslator(&app);
    if (traducao->load(ptBr, QStringLiteral("qtbase"), QStringLiteral("_"), pasta)) {
        app.installTranslator(traducao);
        return;
    }
    delete traducao;
    if (log) log(QStringLiteral("Traduções do Qt (qtbase_pt_BR.qm) não encontradas em %1; os diálogos ficam em inglês.").arg(pasta));
}

}  // namespace brelmok::app
