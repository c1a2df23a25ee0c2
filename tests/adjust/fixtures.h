#pragma once
// Shared pieces of the adjustment tests and their helper process.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

#include "adjust/itensajuste.h"
#include "adjust/ajusteemcurso.h"
#include "adjust/lancamento.h"
#include "db/conexao.h"
#include "db/consulta.h"

namespace brelmok::teste {

// An open connection on a database file.
std::unique_ptr<db::Conexao> abrirBanco(const QString& arquivo);

// Makes GETDATE() on this connection answer a fixed moment, as a database
// server whose clock differs from the workstation's. SQLite only.
void fixarRelogioServidor(db::Conexao& c, const QDateTime& momento);

// The grid line the entry builds for a product of the database, with its
// figures as the screen shows them ("0.000" quantities, "0.00" prices).
adjust::LinhaGrade linhaProduto(db::Conexao& c, int cdProduto, const QString& quantidade);
// The numbers of a line's texts, as the posting reads them; throws when a
// cell holds no number.
adjust::LinhaAjuste numeros(const adjust::LinhaGrade& l);

void definirQuantidades(db::Conexao& c, int cdProduto, double estoque, double pedido);
std::pair<double, double> quantidades(db::Conexao& c, int cdProduto);  // Estoque, Pedido
// First column of the first row of a query (NULL reads as an empty QVariant).
QVariant valor(db::Conexao& c, const QString& sql);
// Every row of the tables a posting writes, as text, in a fixed order.
QStringList copiaTabelas(db::Conexao& c);

// The main window as the posting flow sees it.
class TelaFalsa : public adjust::TelaLancamento {
public:
    QStringList numeros;  // every text shown in EdtLancto
    int focos = 0;
    int limpezas = 0;
    adjust::AjusteEmCurso* grade = nullptr;  // cleared by limparTela when set
    std::function<void(const QString&)> aoMostrarNumero;

    void mostrarLancamento(const QString& numero) override {
        numeros << numero;
        if (aoMostrarNumero) aoMostrarNumero(numero);
    }
    void focarCodigo() override { ++focos; }
    void limparTela() override {
        ++limpezas;
        if (grade) grade->limpar();
    }
    // The review of what moved: the default's answer unless a test scripts one.
    std::vector<std::vector<adjust::MovimentoDesdeContagem>> revisoes;
    std::function<std::optional<std::vector<adjust::RegraMovimento>>(const std::vector<adjust::MovimentoDesdeContagem>&)>
        aoRevisar;
    std::optional<std::vector<adjust::RegraMovimento>> revisarMovimentos(
        const std::vector<adjust::MovimentoDesdeContagem>& m) override {
        revisoes.push_back(m);
        return aoRevisar ? aoRevisar(m) : TelaLancamento::revisarMovimentos(m);
    }
    // The balance's review page: every page shown; going on unless told.
    std::vector<adjust::RevisaoAjuste> balancos;
    bool seguirNoBalanco = true;
    std::function<bool(const adjust::RevisaoAjuste&)> aoRevisarBalanco;
    bool revisarBalanco(const adjust::RevisaoAjuste& r) override {
        balancos.push_back(r);
        return aoRevisarBalanco ? aoRevisarBalanco(r) : seguirNoBalanco;
    }
    // The approval: the credentials typed at each try, in turn; past the
    // list the operator gives up. Each refusal shown is kept.
    std::vector<Credenciais> aprovadores;
    QStringList recusas;
    std::vector<adjust::PedidoAprovacao> pedidos;
    std::optional<Credenciais> pedirAprovacao(const adjust::PedidoAprovacao& p, const QString& recusa, int tentativa) override {
        pedidos.push_back(p);
        if (!recusa.isEmpty()) recusas << recusa;
        if (size_t(tentativa) > aprovadores.size()) return std::nullopt;
        return aprovadores[size_t(tentativa - 1)];
    }
};

}  // namespace brelmok::teste
