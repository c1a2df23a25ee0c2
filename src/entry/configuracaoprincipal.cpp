/*
 * Gathers the program's settings from the Configuracao table and the workstation's values, then
 * derives from them what the window shows. The reading fills one ConfiguracaoPrograma, and the
 * presets are computed from that object alone, so it has to be filled first. Local text that does
 * not parse does not stop the reading: it leaves an error text in the result.
 */
#include "entry/configuracaoprincipal.h"

#include "adjust/revisaoajuste.h"
#include "db/consulta.h"

namespace brelmok::adjust {

QString ConfiguracaoPrograma::sqlConfiguracao() { return QStringLiteral("Select * From Configuracao WITH (NOLOCK)"); }

ConfiguracaoPrograma ConfiguracaoPrograma::ler(db::Consulta& q, const ConfiguracaoLocal& local) {
    ConfiguracaoPrograma c;
    q.setSql(sqlConfiguracao());
    q.abrir();
    // With no row these three stay empty, and the mode below then comes out as "N".
    if (!q.vazia()) {
        c.codigoInstalacao = q.campo(QStringLiteral("campo_19")).texto().left(50);
        c.casasQtd = q.campo(QStringLiteral("casasQtd")).texto();
        c.bloqEstqNegativo = q.campo(QStringLiteral("dsBloqEstqNegativo")).texto();
    }
    c.modoReferencia = c.codigoInstalacao.toUpper() == QLatin1String("KORVAN") ? QStringLiteral("S") : QStringLiteral("N");
    c.mostra = local.mostra.left(1);
    c.flag = local.flag.left(50);
    if (const auto regras = RegrasEtiqueta::ler(local.etiquetaBalanca, &c.erroEtiquetas)) c.etiquetas = *regras;
    c.contagemPorLeitura = configuracaoLigada(local.contagemPorLeitura);
    c.contagemCega = configuracaoLigada(local.contagemCega);
    c.equipeEndereco = local.equipeEndereco.trimmed();
    c.equipePorta = local.equipePorta.trimmed();
    c.equipeCertificado = local.equipeCertificado.trimmed();
    c.equipeChave = local.equipeChave.trimmed();
    // On a failed parse limiteAprovacao stays 0, which by itself means off, so
    // limiteAprovacaoInvalido has to be looked at along with the number.
    if (const std::optional<double> limite = lerLimiteAprovacao(local.limiteAprovacaoAjuste)) {
        c.limiteAprovacao = *limite;
    } else {
        c.limiteAprovacaoInvalido = true;
        c.erroLimiteAprovacao =
            QStringLiteral("A configuração LimiteAprovacaoAjuste (seção BRELMOK de Vostrel.ini) é inválida: \"%1\". "
                           "Use um valor em reais, como 1500 ou 1.500,00 (0 desliga). Até que seja corrigida, "
                           "todo ajuste precisará da aprovação de outro usuário.")
                .arg(local.limiteAprovacaoAjuste.trimmed());
    }
    return c;
}

PresetsInstalacao PresetsInstalacao::de(const ConfiguracaoPrograma& c) {
    const QString codigo = c.codigoInstalacao.toUpper();
    PresetsInstalacao p;
    p.atualizarCadastro = codigo == QLatin1String("INICIOLOJA");
    // INICIOLOJA turns on both updates, PLAZKO the barcode one alone.
    p.atualizarCodigoBarras = p.atualizarCadastro || codigo == QLatin1String("PLAZKO");
    // An empty "Mostra" hides printing too.
    p.semImpressao = c.mostra.left(1) != QLatin1String("S");
    p.estoquePedido = c.codigoInstalacao == QLatin1String("DELTORIMA");
    p.primeiraPaginaTravada = c.flag == QLatin1String("S");
    p.ordemQtdEstoque = codigo == QLatin1String("FENOLAGRIS");
    return p;
}

}  // namespace brelmok::adjust
