/*
 * Keeps the adjustment being typed and decides whether each entry may change it. An entry goes to
 * avaliar, which reads its texts, applies the rules in order and either refuses it or fills a
 * Plano; lancar then carries that plan out on itens_, while verificar discards it. Corrections
 * made in the grid come back through the same path. The change listener is shared with itens_,
 * which also holds the device origin for the duration of a change.
 */
#include "adjust/ajusteemcurso.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "db/conexao.h"
#include "db/consulta.h"

namespace brelmok::adjust {

// Relies on avaliar having filled the field each refusal quotes: coluna for unreadable text,
// quantidade and unidade for a fraction.
QString ResultadoEntrada::motivo() const {
    using R = Regra;
    switch (regra) {
        case R::Aceita:
        case R::Somada:
            return {};
        case R::TextoInvalido:
            return QStringLiteral("valor inválido na coluna %1").arg(ItensAjuste::titulos().value(coluna));
        case R::Fracionada:
            // Both values go into one arg call, so a percent sign inside the unit's name is not
            // taken for a placeholder.
            return QStringLiteral("unidade %1 não aceita quantidade fracionada (%2)")
                .arg(unidade, formatarNumero(quantidade, kPadraoQuantidade));
        case R::ForaDaLista:
            return QStringLiteral("produto fora da lista de produtos da tela");
        case R::Repetida:
            return QStringLiteral("produto já lançado neste ajuste");
        case R::QuantidadeNegativa:
            return QStringLiteral("quantidade negativa (%1)").arg(formatarNumero(quantidade, kPadraoQuantidade));
        case R::ZeroSemBalanco:
            return QStringLiteral("quantidade zero fora do balanço");
        case R::SaldoNegativo:
            return QStringLiteral("o ajuste deixaria o estoque negativo");
        case R::ConfirmarZero:
            return QStringLiteral("quantidade zero não confirmada");
        case R::SemLinha:
            return QStringLiteral("linha inexistente");
        case R::SemQuantidade:
            return QStringLiteral("leitura sem quantidade");
    }
    return {};
}

// What lancar does once the rules have passed.
struct AjusteEmCurso::Plano {
    // Incluir uses celulas and numeros; the other actions use linha and quantidade, and
    // SomarArquivo also takes the product code from celulas. For the two sums quantidade is the
    // amount to add, for Corrigir it is the new value.
    enum class Acao { Incluir, SomarContagem, SomarArquivo, Corrigir } acao = Acao::Incluir;
    LinhaGrade celulas;
    LinhaAjuste numeros;
    int linha = -1;
    double quantidade = 0;
};

// The callback stored in itens_ captures this, so the object must stay at one address; the header
// deletes copying.
AjusteEmCurso::AjusteEmCurso(db::Conexao& conexao) : conexao_(conexao) {
    // The grid's own editor comes here too.
    itens_.aoEditar_ = [this](int linha, const QString& texto) {
        EntradaLinha e;
        e.forma = EntradaLinha::Forma::Correcao;
        e.linha = linha;
        e.celulas[ColQuantidade] = texto;
        return lancar(e).aceita();
    };
}

// Defined here because the unique_ptr to db::Consulta needs the complete type, which the header
// only forward declares.
AjusteEmCurso::~AjusteEmCurso() = default;

void AjusteEmCurso::setEscolhas(const Escolhas& e) {
    // Setting the same choices again is silent, so the listener hears only real changes. The new
    // value is stored before the call, and a listener that reads escolhas() sees it.
    if (e.RgBalanco == escolhas_.RgBalanco && e.RGAjustar == escolhas_.RGAjustar && e.RGTipo == escolhas_.RGTipo) return;
    escolhas_ = e;
    if (aoMudar_) aoMudar_(mudancaEscolhas(e));
}

Mudanca AjusteEmCurso::mudancaEscolhas(const Escolhas& e) {
    Mudanca m;
    m.tipo = Mudanca::Tipo::Escolhas;
    m.a = e.RgBalanco;
    m.b = e.RGAjustar;
    m.c = e.RGTipo;
    return m;
}

Mudanca AjusteEmCurso::mudancaOpcoes(const OpcoesAtualizacao& o) {
    Mudanca m;
    m.tipo = Mudanca::Tipo::Opcoes;
    // One bit per option: cost 1, sale price 2, reference 4, barcode 8. Cost and barcode together
    // give 9.
    m.opcoes = quint8((o.ChBVlCusto ? 1 : 0) | (o.ChBvlVenda ? 2 : 0) | (o.CkbReferencia ? 4 : 0) | (o.CkbCodigoBarras ? 8 : 0));
    return m;
}

void AjusteEmCurso::setOpcoes(const OpcoesAtualizacao& o) {
    if (o.ChBVlCusto == opcoes_.ChBVlCusto && o.ChBvlVenda == opcoes_.ChBvlVenda && o.CkbReferencia == opcoes_.CkbReferencia &&
        o.CkbCodigoBarras == opcoes_.CkbCodigoBarras)
        return;
    opcoes_ = o;
    if (aoMudar_) aoMudar_(mudancaOpcoes(o));
}

void AjusteEmCurso::setAoMudar(std::function<void(const Mudanca&)> f) {
    // Copied here first and moved into itens_ afterwards: choices and options are told from this
    // object, line changes from itens_. Moving first would leave nothing reliable to copy.
    aoMudar_ = f;
    itens_.aoMudar_ = std::move(f);
}

// Each unit is asked of the database once and then answered from the hash until limpar. If the
// check throws, nothing is stored and the next entry asks again.
bool AjusteEmCurso::fracaoPermitida(const QString& unidade) {
    const auto it = fracaoPorUnidade_.constFind(unidade);
    if (it != fracaoPorUnidade_.constEnd()) return *it;
    if (!unidade_) unidade_ = std::make_unique<db::Consulta>(conexao_);
    const bool permitida = validarQuantidadeItemFracionado(*unidade_, unidade);
    fracaoPorUnidade_.insert(unidade, permitida);
    return permitida;
}

// Changes no line; the plan is meaningful only when the result is accepted. The order of the
// checks decides which reason is given when several apply.
ResultadoEntrada AjusteEmCurso::avaliar(const EntradaLinha& e, Plano& p) {
    using R = ResultadoEntrada::Regra;
    using F = EntradaLinha::Forma;
    ResultadoEntrada r;
    // Takes r by reference, so the column, quantity and unit set before a refusal travel with it.
    auto recusa = [&r](R regra) {
        r.regra = regra;
        return r;
    };
    // Switching the rules off skips only the checks guarded by this flag. Unreadable text and a
    // missing line are still refused, since no plan could be made from them.
    const bool verificar = verificarRegras_;
    // The whole-number test comes first, so 3 never reaches the unit lookup, while 2.5 does.
    auto fracaoRecusada = [this](double q, const QString& unidade) {
        return q != std::trunc(q) && !fracaoPermitida(unidade);
    };

    if (e.forma == F::Correcao) {
        if (e.linha < 0 || e.linha >= itens_.linhas()) return recusa(R::SemLinha);
        const std::optional<double> q = numeroTela(e.celulas[ColQuantidade]);
        if (!q) {
            r.coluna = ColQuantidade;
            return recusa(R::TextoInvalido);
        }
        const LinhaAjuste& atual = itens_.numeros(e.linha);
        r.quantidade = *q;
        r.unidade = atual.unidade;
        if (verificar && *q < 0) return recusa(R::QuantidadeNegativa);
        if (verificar && fracaoRecusada(*q, atual.unidade)) return recusa(R::Fracionada);
        // A corrected line meets the rules a typed one does.
        if (verificar && *q == 0 && !escolhas_.balanco()) return recusa(R::ZeroSemBalanco);
        // Stock can fall below zero only when subtracting outside a balance. The new quantity
        // replaces the old one, so it is checked alone against the figures recorded in the line.
        if (verificar && !escolhas_.balanco() && escolhas_.subtrair() &&
            !isQtdAjustadaValida(escolhas_.RGAjustar, *q, atual.pedidoAntes, atual.estoqueAntes, bloqEstqNegativo_))
            return recusa(R::SaldoNegativo);
        p.acao = Plano::Acao::Corrigir;
        p.linha = r.linha = e.linha;
        p.quantidade = *q;
        return r;
    }

    // The product and the amount first: a count added to an existing line
    // needs nothing else of the request.
    const std::optional<qint64> cd = LinhaAjuste::codigoDe(e.celulas[ColCodigo]);
    if (!cd) {
        r.coluna = ColCodigo;
        return recusa(R::TextoInvalido);
    }
    const QString codigo = QString::number(*cd);  // "02" and "2" are one product
    const int existente = itens_.primeiraLinha(codigo);
    // A Nova entry never sums: with an existing line it takes the full reading below and meets the
    // repeat rule.
    const bool somar = existente >= 0 && e.forma != F::Nova;
    if (somar) {
        const std::optional<double> v = numeroTela(e.celulas[ColQuantidade]);
        if (!v) {
            r.coluna = ColQuantidade;
            return recusa(R::TextoInvalido);
        }
        // The copy supplies the line's product and unit to the checks below; its quantity is then
        // replaced by the amount being added, not by the total.
        p.numeros = itens_.numeros(existente);
        p.numeros.quantidade = *v;
        p.celulas[ColCodigo] = codigo;
    } else {
        int coluna = -1;
        const std::optional<LinhaAjuste> lida = LinhaAjuste::deCelulas(e.celulas, &coluna);
        if (!lida) {
            r.coluna = coluna;
            return recusa(R::TextoInvalido);
        }
        p.numeros = *lida;
        p.numeros.unidade = e.unidade;
        // The figures the line carries are the stock of this moment.
        p.numeros.contadoEm = e.contadoEm ? e.contadoEm : relogio_ ? relogio_() : QDateTime::currentMSecsSinceEpoch();
        p.numeros.parcelas = e.parcelas;
        p.celulas = e.celulas;
        p.celulas[ColCodigo] = codigo;
    }
    const double q = p.numeros.quantidade;
    r.quantidade = q;
    r.unidade = p.numeros.unidade;  // a line keeps the unit it was entered with

    if (verificar) {
        // The order of keyed entry: the quantity's fraction, then the product.
        if (fracaoRecusada(q, r.unidade)) return recusa(R::Fracionada);
        // A product with a line passed this when the line was made.
        if (!somar && !e.listaDesconhecida && !e.achadaNaLista && naLista_ && !naLista_(p.numeros.cdProduto))
            return recusa(R::ForaDaLista);
    }
    // The existing line goes into the result so the caller can point to it. With the rules off,
    // the entry goes on and becomes a second line of the product.
    if (e.forma == F::Nova && isItemjaLancado(codigo)) {
        r.linha = existente;
        if (verificar) return recusa(R::Repetida);
    }
    if (verificar && q < 0) return recusa(R::QuantidadeNegativa);
    // A count of nothing would put a zero line in a balance: the stock zeroed.
    if (verificar && q == 0 && e.forma == F::Contagem) return recusa(R::SemQuantidade);

    // The quantity the line will hold: the negative-stock check reads it whole.
    const double total = somar ? itens_.numeros(existente).quantidade + q : q;
    // Zero is judged only for a new line. A Soma of zero onto an existing line passes and leaves
    // its quantity as it was.
    if (verificar && !somar) {
        if (q == 0 && !escolhas_.balanco()) return recusa(R::ZeroSemBalanco);
    }
    // When summing, a line of 3 that receives 2 is checked as 5, against the stock and order
    // figures that line already carries.
    if (verificar && !escolhas_.balanco() && escolhas_.subtrair()) {
        const LinhaAjuste& figuras = somar ? itens_.numeros(existente) : p.numeros;
        if (!isQtdAjustadaValida(escolhas_.RGAjustar, total, figuras.pedidoAntes, figuras.estoqueAntes, bloqEstqNegativo_))
            return recusa(R::SaldoNegativo);
    }
    // Comes last, so the operator is asked only about an entry that no other rule refuses.
    // Updating the barcode alone does not call for the question. After a Yes the entry is sent
    // again with zeroConfirmado.
    if (verificar && !somar && q == 0 && escolhas_.balanco() && !e.zeroConfirmado &&
        (opcoes_.ChBVlCusto || opcoes_.ChBvlVenda || opcoes_.CkbReferencia))
        return recusa(R::ConfirmarZero);

    if (somar) {
        p.acao = e.forma == F::Contagem ? Plano::Acao::SomarContagem : Plano::Acao::SomarArquivo;
        p.linha = r.linha = existente;
        p.quantidade = q;
        r.regra = R::Somada;
        return r;
    }
    // The new line has no index yet; lancar sets it after the insertion.
    p.acao = Plano::Acao::Incluir;
    return r;
}

// Leaves the lines alone but may still query the database for a unit and keep the answer.
ResultadoEntrada AjusteEmCurso::verificar(const EntradaLinha& e) {
    Plano p;
    return avaliar(e, p);
}

ResultadoEntrada AjusteEmCurso::lancar(const EntradaLinha& e) {
    Plano p;
    ResultadoEntrada r = avaliar(e, p);
    if (!r.aceita()) return r;
    // The change is told (and journalled) with its device, in one record.
    struct Origem {
        // The destructor clears the origin on every way out, exceptions included; otherwise the
        // next workstation entry would be credited to this device.
        ItensAjuste& itens;
        ~Origem() { itens.origem_ = {}; }
    } origem{itens_};
    itens_.origem_ = e.origem;
    // Recorded before the lines change, so a listener called during the change already finds this
    // scan number in dispositivos().
    if (!e.origem.vazia()) lembrarDispositivo(e.origem.dispositivo, e.origem.nome, e.origem.seq);
    switch (p.acao) {
        case Plano::Acao::Incluir:
            r.linha = itens_.incluir(p.celulas, p.numeros);
            break;
        case Plano::Acao::SomarContagem:
            itens_.definirQuantidade(p.linha, itens_.numeros(p.linha).quantidade + p.quantidade, kPadraoQuantidade);
            break;
        case Plano::Acao::SomarArquivo: {
            // Every line of the code is rewritten in the general form; the
            // count goes to the first.
            double soma = p.quantidade;
            const QList<int> linhas = itens_.linhasDo(p.celulas[ColCodigo]);
            // With lines of 2 and 4 and a count of 3, the first becomes 5; soma is then 0 and the
            // second is rewritten as 4.
            for (const int i : linhas) {
                itens_.definirQuantidade(i, itens_.numeros(i).quantidade + soma, QString());
                soma = 0;
            }
            break;
        }
        case Plano::Acao::Corrigir:
            itens_.definirQuantidade(p.linha, p.quantidade, kPadraoQuantidade);
            break;
    }
    return r;
}

void AjusteEmCurso::remover(int linha, const OrigemEquipe& origem) {
    // The origin is in place before the removal and emptied after it, so that only this change
    // carries it.
    itens_.origem_ = origem;
    if (!origem.vazia()) lembrarDispositivo(origem.dispositivo, origem.nome, origem.seq);
    itens_.remover(linha);
    itens_.origem_ = {};
}

void AjusteEmCurso::lembrarDispositivo(const QString& id, const QString& nome, qint64 seq) {
    // The first scan of a device creates its record. An empty name keeps the known one, and the
    // number never goes back: after 7, a late 5 leaves 7.
    Dispositivo& d = dispositivos_[id];
    if (!nome.isEmpty()) d.nome = nome;
    d.ultimaSeq = std::max(d.ultimaSeq, seq);
}

void AjusteEmCurso::limpar() {
    itens_.limpar();
    // Dropping the cached answers makes the next adjustment read each unit's fraction rule afresh.
    fracaoPorUnidade_.clear();
}

void AjusteEmCurso::manterLinhas(const std::vector<std::pair<LinhaGrade, LinhaAjuste>>& linhas) {
    // Goes straight to itens_, past avaliar, with the figures handed over untouched, count moment
    // and device shares included.
    for (const auto& [celulas, numeros] : linhas) itens_.incluir(celulas, numeros);
}

// Returns copies in line order, so later edits do not reach a list already taken.
std::vector<LinhaAjuste> AjusteEmCurso::linhasParaLancar() const {
    std::vector<LinhaAjuste> l;
    l.reserve(size_t(itens_.linhas()));
    for (int i = 0; i < itens_.linhas(); ++i) l.push_back(itens_.numeros(i));
    return l;
}

}  // namespace brelmok::adjust
