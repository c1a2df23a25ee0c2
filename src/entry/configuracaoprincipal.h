#pragma once

#include <QString>

#include "entry/etiquetabalanca.h"

namespace brelmok::db {
class Consulta;
}

namespace brelmok::adjust {

// Workstation settings of Vostrel.ini that the main window uses, as read at
// start; a missing file, section or key reads as empty.
struct ConfiguracaoLocal {
    QString mostra;  // AJUSTE_IMP / Mostra
    QString flag;    // AJUSTE_QUINTAVERELOS / flag
    QString etiquetaBalanca = {};     // BRELMOK / EtiquetaBalanca: "peso", "preco", prefix rules or empty
    QString contagemPorLeitura = {};  // BRELMOK / ContagemPorLeitura: "S" turns it on
    QString limiteAprovacaoAjuste = {};  // BRELMOK / LimiteAprovacaoAjuste: R$ at cost; empty or 0 off
    QString contagemCega = {};           // BRELMOK / ContagemCega: "S" hides the stock while counting
    // BRELMOK / EquipeEndereco, EquipePorta, EquipeCertificado, EquipeChave:
    // the team count's server (empty: the first network address, 8443, a
    // certificate made on first use).
    QString equipeEndereco = {}, equipePorta = {}, equipeCertificado = {}, equipeChave = {};
};

// Program-wide settings, read once when the main window is created and kept
// until the program ends.
struct ConfiguracaoPrograma {
    QString codigoInstalacao;            // Configuracao.campo_19, first 50 characters
    QString modoReferencia = QStringLiteral("N");  // "S" when the code, in capitals, is KORVAN
    QString casasQtd;                    // Configuracao.casasQtd as text
    QString bloqEstqNegativo;            // Configuracao.dsBloqEstqNegativo; "S": stock may go below zero
    QString mostra;                      // first character of "Mostra"
    QString flag;                        // first 50 characters of "flag"
    RegrasEtiqueta etiquetas;            // scale labels read by EdtCodigo, by prefix
    QString erroEtiquetas;               // EtiquetaBalanca does not parse: shown at start, labels off
    bool contagemPorLeitura = false;     // counting by scanner under "Balanço" "Sim"
    // Over this value (R$ at cost, 0 off) an adjustment needs a second
    // user's approval. A setting that does not read asks it of every
    // adjustment, and says why at start: a typing slip never switches the
    // control off.
    double limiteAprovacao = 0;
    bool limiteAprovacaoInvalido = false;
    QString erroLimiteAprovacao;
    bool contagemCega = false;  // Estoque, Pedido and the figures before hidden while counting
    QString equipeEndereco, equipePorta, equipeCertificado, equipeChave;  // as in ConfiguracaoLocal

    // Reads the configuration row through the query (it is left holding it).
    // A table without rows leaves the database settings empty.
    static ConfiguracaoPrograma ler(db::Consulta& consulta, const ConfiguracaoLocal& local);
    static QString sqlConfiguracao();
};

// What the installation code and the workstation settings change on the window.
struct PresetsInstalacao {
    bool atualizarCodigoBarras = false;  // GroupBox1 "Atualizar" and CkbCodigoBarras shown
    bool atualizarCadastro = false;      // ChBVlCusto, ChBvlVenda, ChkImpressora, CkbReferencia shown
    bool semImpressao = false;           // ChkImpressora and the daily report's tab hidden
    bool estoquePedido = false;          // "Alterar" preset to Estoque/Pedido, Estoque hidden
    bool primeiraPaginaTravada = false;  // only the first page, its three choices fixed
    bool ordemQtdEstoque = false;        // stock report's ordering box shown

    // Case rules: KORVAN (reference mode), INICIOLOJA, PLAZKO and FENOLAGRIS are
    // compared in capitals; DELTORIMA exactly as stored; "Mostra" counts as
    // yes when its first character is "S" (case-sensitive); "flag" locks only
    // when it is exactly "S".
    static PresetsInstalacao de(const ConfiguracaoPrograma& c);
};

}  // namespace brelmok::adjust
