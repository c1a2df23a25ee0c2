/*
 * Fills the workstation settings from Vostrel.ini through LeIni, one lookup per key, and tests a
 * computer name against the excluded list.
 */
#include "common/configuracaoestacao.h"

#include "common/funcoespadrao.h"

namespace brelmok::common {

ConfiguracaoEstacao ConfiguracaoEstacao::ler(const QString& pastaPrograma) {
    ConfiguracaoEstacao c;
    const QString secao = QString::fromLatin1(kSecaoEstacao);

    bool ok = false;
    // Absent or non-numeric text leaves ok false, and the default base stays.
    const int base = LeIni(pastaPrograma, secao, QStringLiteral("BaseSenha")).trimmed().toInt(&ok);
    // Beyond 254 the offset would only go round the single-byte range again.
    if (ok && base >= 1 && base <= 254) c.baseSenha = base;

    const QStringList nomes = LeIni(pastaPrograma, secao, QStringLiteral("ComputadoresExcluidos")).split(QLatin1Char(','));
    for (const QString& n : nomes) {
        // "CAIXA01, ,GERENCIA" gives two names; an absent key splits into one empty text, which is
        // dropped here.
        const QString t = n.trimmed();
        if (!t.isEmpty()) c.computadoresExcluidos << t;
    }
    c.chavePublicaAtualizacao = LeIni(pastaPrograma, secao, QStringLiteral("chavePublicaAtualizacao")).trimmed();
    return c;
}

bool ConfiguracaoEstacao::computadorExcluido(const QString& nomeComputador) const {
    return !nomeComputador.isEmpty() && computadoresExcluidos.contains(nomeComputador, Qt::CaseSensitive);
}

}  // namespace brelmok::common
