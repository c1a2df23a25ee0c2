#include "regrasentrada.h"

#include <cmath>

#include "db/conexao.h"
#include "db/consulta.h"
#include "db/erro.h"
#include "db/valor.h"
#include "platform/plataforma.h"

namespace brelmok::adjust {

QStringList itensBalanco() { return {QStringLiteral("Sim"), QStringLiteral("Não")}; }
QStringList itensAlterar() { return {QStringLiteral("Estoque"), QStringLiteral("Pedido"), QStringLiteral("Estoque/Pedido")}; }
QStringList itensTipo() { return {QStringLiteral("Somar"), QStringLiteral("Subtrair")}; }

QString textoLabel33(int RgBalanco) {
    switch (RgBalanco) {
        case kBalancoSim:
            return QStringLiteral(
                "Balanço SIM -> A quantidade do estoque e ou pedido no cadastro do produto, será "
                "substituída pela quantidade digitada.");
        case kBalancoNao:
            return QStringLiteral(
                "NÃO -> A quantidade do estoque e ou pedido no cadastro do produto será incrementada "
                "ou decrementada de acordo com a combinação.");
        default:
            return {};
    }
}

QString textoLabel34(int RGAjustar) {
    switch (RGAjustar) {
        case kAlterarEstoque:
            return QStringLiteral(
                "Alterar ESTOQUE -> Será incrementada ou decrementada somente a quantidade em ESTOQUE do produto.");
        case kAlterarPedido:
            return QStringLiteral(
                "Alterar PEDIDO -> Será incrementada ou decrementada somente a quantidade em PEDIDO "
                "(saldo real) do produto.");
        case kAlterarEstoquePedido:
            return QStringLiteral(
                "Alterar ESTOQUE / PEDIDO -> Será incrementada ou decrementada somente a quantidade "
                "em ESTOQUE E PEDIDO (saldo real) do produto.");
        default:
            return {};
    }
}

QString textoLabel35(int RGTipo) {
    switch (RGTipo) {
        case kTipoSomar:
            return QStringLiteral(
                "Tipo SOMAR -> Será incrementado a quantidade digitada no campo ESTOQUE e ou PEDIDO do produto.");
        case kTipoSubtrair:
            return QStringLiteral(
                "Tipo SUBTRAIR -> Será decrementado a quantidade digitada no campo ESTOQUE e ou PEDIDO do produto.");
        default:
            return {};
    }
}

EstadoImpressora atualizarOpcaoImpressora(const QString& mostra, int RGAjustar, int RGTipo) {
    if (!mostra.startsWith(QLatin1Char('S'))) return {false, false, false};
    const bool liga = (RGAjustar == kAlterarEstoque || RGAjustar == kAlterarEstoquePedido) && RGTipo == kTipoSubtrair;
    return {true, liga, liga};
}

QString textoZerarItem(const QString& legendaAlterar) {
    return QStringLiteral("Atenção: o ") + legendaAlterar +
           QStringLiteral(" será zerado e os valores selecionados serão atualizados. Confirma o lançamento deste produto?");
}

// ---------------------------------------------------------------- number texts

std::optional<double> numeroTela(const QString& texto) {
    try {
        const double v = db::numeroDeTexto(texto);
        if (!std::isfinite(v)) return std::nullopt;
        return v;
    } catch (const db::ErroBanco&) {
        return std::nullopt;
    }
}

double numeroTelaOuZero(const QString& texto) { return numeroTela(texto).value_or(0.0); }

qint64 inteiroTela(const QString& texto) {
    const double v = db::numeroDeTexto(texto);  // throws with its own text
    if (!std::isfinite(v) || v != std::trunc(v) || std::abs(v) > 9e15)
        throw db::ErroBanco(QStringLiteral("converter"), QStringLiteral("'%1' não é um número inteiro válido").arg(texto));
    return qint64(v);
}

QString formatarNumero(double valor, const QString& padrao) {
    if (padrao.isEmpty()) {
        QString s = QString::number(valor, 'g', 15);
        s.replace(QLatin1Char('.'), QLatin1Char(','));
        return s;
    }
    const qsizetype ponto = padrao.indexOf(QLatin1Char('.'));
    const int inteiros = int(ponto < 0 ? padrao.size() : ponto);
    const int decimais = ponto < 0 ? 0 : int(padrao.size() - ponto - 1);
    // Qt converts the exact binary value and rounds true halves up, as
    // FormatFloat does: 0,125 shows as "0,13", 2,675 (stored just below) as "2,67".
    const double absoluto = std::abs(valor);
    QString s = QString::number(absoluto, 'f', decimais);
    const qsizetype p = s.indexOf(QLatin1Char('.'));
    const qsizetype digitos = p < 0 ? s.size() : p;
    if (digitos < inteiros) s.prepend(QString(inteiros - digitos, QLatin1Char('0')));
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    bool zero = true;
    for (QChar c : s)
        if (c.isDigit() && c != QLatin1Char('0')) {
            zero = false;
            break;
        }
    if (valor < 0 && !zero) s.prepend(QLatin1Char('-'));
    return s;
}

QString formatoCasasDecimais(int casas, QString& formatoQuantidade) {
    if (casas >= 1 && casas <= 6) formatoQuantidade = QStringLiteral("0.") + QString(casas, QLatin1Char('0'));
    return formatoQuantidade;
}

// ---------------------------------------------------------------- checks

bool validarQuantidadeItemFracionado(db::Conexao& conexao, const QString& unidade) {
    try {
        db::Consulta q(conexao);
        q.setSql(QStringLiteral("Select fracionado From UNIDADE WITH (NOLOCK) Where dsUnidade = :UNIDADE"));
        q.parametro(QStringLiteral("UNIDADE")).setTexto(unidade);
        q.abrir();
        if (q.vazia()) return true;
        return q.campo(QStringLiteral("fracionado")).logico();
    } catch (const db::ErroBanco&) {
        return true;
    }
}

bool isQtdAjustadaValida(int tipo, double qtdAjustar, double qtdReal, double qtdContab, const QString& dsBloqEstqNegativo) {
    if (dsBloqEstqNegativo == QLatin1String("S")) return true;
    switch (tipo) {
        case kAlterarEstoque:
            return qtdContab - qtdAjustar >= 0;
        case kAlterarPedido:
            return qtdReal - qtdAjustar >= 0;
        case kAlterarEstoquePedido:
            return qtdReal - qtdAjustar >= 0 && qtdContab - qtdAjustar >= 0;
        default:
            return true;
    }
}

bool confirmarZerarItem(plataforma::Plataforma& plataforma, const QString& legendaAlterar, QWidget* dono) {
    return plataforma.pergunta(textoZerarItem(legendaAlterar), dono, mensagens::kTituloZerar, plataforma::Botao::Nao,
                               plataforma::TipoMensagem::Pergunta);
}

}  // namespace brelmok::adjust
