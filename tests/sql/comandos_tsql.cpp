// brelmok-comandos-tsql PASTA
//
// Writes every statement the program sends to SQL Server, one file per
// statement, as the ODBC path hands it to the driver: the T-SQL text as
// written (the SQL Server dialect rewrites nothing), placeholders as the
// FreeTDS driver sends them (@P1, @P2, ... in order of appearance). The
// statements come from the program's own code paths, run on a copy of the demo
// database through the SQLite ODBC driver: what they execute is caught by the statement observer of the db
// layer, and statements built from choices (reports, lists) are read from the
// builders over every choice. The development database's script
// (`brelmok-devdb --tsql`) and the search procedure's body follow, batch by batch.
#include <QApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "access/regrasacesso.h"
#include "adjust/aprovacao.h"
#include "adjust/cancelamento.h"
#include "adjust/lancamento.h"
#include "adjust/listasprodutos.h"
#include "textfiles/importacaocontagem.h"
#include "adjust/operador.h"
#include "adjust/produto.h"
#include "app/inicializacao.h"
#include "app/verificacaobanco.h"
#include "common/funcoespadrao.h"
#include "common/tabelapermissoes.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "db/dialeto.h"
#include "db/erro.h"
#include "db/procedimento.h"
#include "devdb.h"
#include "entry/configuracaoprincipal.h"
#include "report/listasfiltro.h"
#include "report/relajuste.h"
#include "report/relentsai.h"
#include "report/relestoque.h"
#include "despejo_tsql.h"
#include "support/bancoteste.h"
#include "textfiles/exportacaotexto.h"
#include "update/verificacao.h"

using namespace brelmok;

namespace {

QString S(const char* t) { return QString::fromUtf8(t); }

// sqlfluff's default large_file_skip_byte_limit.
constexpr int kLimiteSqlfluff = 20000;

// The statements by text; each keeps the names of the paths that send it.
class Coletor {
public:
    explicit Coletor(QString pasta) : pasta_(std::move(pasta)) {}

    // The path now running: statements it sends are named after it.
    void setOrigem(const QString& origem) {
        origem_ = origem;
        ordem_ = 0;
    }

    // A statement as the program wrote it.
    void comando(const QString& sql) { comandoNomeado(QStringLiteral("%1.%2").arg(origem_).arg(++ordem_), sql); }

    void comandoNomeado(const QString& nome, const QString& sql) {
        if (sql.trimmed().isEmpty()) return;
        auto& nomes = porTexto_[sql];
        if (nomes.isEmpty()) ordemTexto_.push_back(sql);
        if (!nomes.contains(nome)) nomes << nome;
    }

    int gravar() const {
        QDir().mkpath(pasta_ + QStringLiteral("/comandos"));
        int n = 0;
        for (const QString& sql : ordemTexto_) {
            const QStringList& nomes = porTexto_.at(sql);
            gravarArquivo(QStringLiteral("%1/comandos/%2.sql").arg(pasta_, nomeArquivo(++n, nomes.first())),
                          teste::arquivoComandoTsql(nomes, sql));
        }
        return n;
    }

    // A script, one file per batch ("GO" ends one): sqlfluff takes far longer
    // over one large file than over its parts. Batches above sqlfluff's
    // default size limit go to grande/.
    void gravarScript(const QString& nome, const QString& script) const {
        QStringList lote;
        int n = 0;
        auto fechar = [&] {
            const QString texto = lote.join(QLatin1Char('\n')) + QLatin1Char('\n');
            lote.clear();
            if (texto.trimmed().isEmpty()) return;
            const QString nomeLote = QStringLiteral("%1.%2").arg(nome).arg(++n, 3, 10, QLatin1Char('0'));
            const QString sub = texto.toUtf8().size() > kLimiteSqlfluff ? QStringLiteral("grande") : QStringLiteral("comandos");
            QDir().mkpath(pasta_ + QLatin1Char('/') + sub);
            gravarArquivo(QStringLiteral("%1/%2/%3.sql").arg(pasta_, sub, nomeLote),
                          QStringLiteral("-- nome: %1\n").arg(nomeLote) + texto);
        };
        for (const QString& linha : script.split(QLatin1Char('\n'))) {
            if (linha.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) fechar();
            else lote << linha;
        }
        fechar();
    }

    static void gravarArquivo(const QString& caminho, const QString& texto) {
        QFile f(caminho);
        const QByteArray b = texto.toUtf8();
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(b) != b.size())
            throw std::runtime_error("não foi possível gravar " + caminho.toStdString());
    }

private:
    static QString nomeArquivo(int n, QString nome) {
        nome.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("_"));
        return QStringLiteral("%1-%2").arg(n, 4, 10, QLatin1Char('0')).arg(nome.left(80));
    }

    QString pasta_;
    QString origem_;
    int ordem_ = 0;
    std::map<QString, QStringList> porTexto_;
    std::vector<QString> ordemTexto_;
};

const QString kSenha1234 = QStringLiteral("68:<");  // the demo users' "1234", encoded

// ---------------------------------------------------------------- statements built from choices

void relatorios(db::Conexao& c, Coletor& k) {
    k.setOrigem(S("report.frame"));
    relatorio::TFrmRelEntSai mov(c);  // the frame's company query runs here
    const QDate hoje = QDate::currentDate();
    auto movimento = [&](const QString& nome, relatorio::FiltroMovimento f) {
        f.inicio = hoje.addDays(-30);
        f.fim = hoje;
        mov.preparar(f);
        k.comandoNomeado(QStringLiteral("movement-report.") + nome, mov.ADOQryRelDados.sql());
    };
    // Each choice adds a line of its own: every value of each choice, with the
    // other choices at their simplest and at their fullest, puts each line
    // after each kind of line that can precede it. The item types differ only
    // in a literal: the first, the last and none stand for all.
    for (bool cheio : {false, true})
        for (int s = 0; s < 3; ++s)
            for (int t = 0; t < 4; ++t)
                for (int ti : cheio ? std::vector<int>{0, 12} : std::vector<int>{12}) {
                    relatorio::FiltroMovimento f;
                    f.selecao = s;
                    f.tipo = t;
                    f.tipoItem = ti;
                    if (cheio) {
                        f.lancamento = S("000040");
                        f.cdProduto = S("13");
                    }
                    movimento(QStringLiteral("selecao%1-tipo%2-item%3%4").arg(s).arg(t).arg(ti).arg(cheio ? S("-lancamento-produto") : QString()), f);
                }

    relatorio::TFrmRelEstoque est(c);
    struct Escolha { int ativos, opcao, tipoItem, filtros, ordem; };
    auto estoque = [&](const Escolha& e) {
        relatorio::FiltroEstoque f;
        f.ativos = e.ativos;
        f.opcao = e.opcao;
        f.tipoItem = e.tipoItem;
        if (e.filtros & 1) f.cdFabricante = S("203");
        if (e.filtros & 2) f.cdGrupo = S("4");
        if (e.filtros & 4) f.cdSubGrupo = S("9");
        f.ordenar = e.ordem & 1;
        f.ordemQtdEstoque = e.ordem & 2;
        est.preparar(f);
        k.comandoNomeado(QStringLiteral("stock-report.ativos%1-opcao%2-item%3-filtros%4-ordem%5")
                             .arg(e.ativos)
                             .arg(e.opcao)
                             .arg(e.tipoItem)
                             .arg(e.filtros)
                             .arg(e.ordem),
                         est.ADOQryRelDados.sql());
    };
    for (const Escolha& base : {Escolha{0, 0, 12, 0, 0}, Escolha{2, 10, 0, 7, 3}}) {
        for (int v = 0; v < 3; ++v) { Escolha e = base; e.ativos = v; estoque(e); }
        for (int v = 0; v < 11; ++v) { Escolha e = base; e.opcao = v; estoque(e); }
        for (int v : {0, 11, 12}) { Escolha e = base; e.tipoItem = v; estoque(e); }
        for (int v = 0; v < 8; ++v) { Escolha e = base; e.filtros = v; estoque(e); }
        for (int v = 0; v < 4; ++v) { Escolha e = base; e.ordem = v; estoque(e); }
    }

    relatorio::TFrmAjuste dia(c);
    dia.preparar(hoje.addDays(-1));
    k.comandoNomeado(S("daily-report"), dia.ADOQryRelDados.sql());

    k.setOrigem(S("report.filter-lists"));
    relatorio::ListasFiltro listas(c);
    for (db::Consulta* q : {&listas.QryGrupo(), &listas.QrySubGrupo(), &listas.ADOQryCombFone()}) q->abrir();
}

void listasProdutos(Coletor& k) {
    // The SQL Server connection compares without regard to accents by its own
    // collation: the builders get none of their own (the SQLite one aside).
    using adjust::ListasProdutos;
    for (bool ativos : {false, true}) {
        const QString sufixo = ativos ? S("-active") : QString();
        k.comandoNomeado(S("main.lookup-list") + sufixo, ListasProdutos::sqlProcura(ativos));
        k.comandoNomeado(S("main.product-detail") + sufixo, ListasProdutos::sqlDetalhe(ativos));
    }
    // On a server that regards accents the names are compared as the store expects.
    const QString ciai = db::kColacaoSqlServerSemAcento;
    k.comandoNomeado(S("main.lookup-list-ci-ai"), ListasProdutos::sqlProcura(true, ciai));
    // The lists as the program asks them now: by key, and a page of names.
    const QString colacoes[] = {QString(), ciai};
    for (const QString& col : colacoes) {
        const QString sc = col.isEmpty() ? QString() : S("-ci-ai");
        for (bool ativos : {false, true}) {
            const QString sa = (ativos ? S("-active") : QString()) + sc;
            for (const char* coluna : {"cdProduto", "cdFabricante", "nmProduto"})
                k.comandoNomeado(S("main.lookup-by-") + S(coluna) + sa, ListasProdutos::sqlProcuraPor(S(coluna), ativos, col));
            for (const auto lista : {ListasProdutos::Lista::Descricao, ListasProdutos::Lista::Relatorio}) {
                const QString sl = lista == ListasProdutos::Lista::Descricao ? S("description") : S("report");
                for (int tipo : {-1, 3})
                    for (bool prefixo : {false, true})
                        for (bool depois : {false, true})
                            k.comandoNomeado(QStringLiteral("main.%1-page%2%3%4%5").arg(sl, sa, tipo < 0 ? QString() : S("-type"),
                                                                                          prefixo ? S("-prefix") : QString(),
                                                                                          depois ? S("-after") : QString()),
                                             ListasProdutos::sqlNomes(lista, ativos, tipo, prefixo, false, depois, 200, col));
                if (!col.isEmpty()) continue;
                k.comandoNomeado(QStringLiteral("main.%1-name%2").arg(sl, sa), ListasProdutos::sqlNomeNaLista(lista, ativos, 3));
            }
        }
    }
    k.comandoNomeado(S("main.configuration"), adjust::ConfiguracaoPrograma::sqlConfiguracao());
    k.comandoNomeado(S("operator.join-senha-permissao"), adjust::ConfirmacaoOperador::sqlCredenciais());
    k.comandoNomeado(S("operator.rights"), adjust::ConfirmacaoOperador::sqlPermissoes());
    k.comandoNomeado(S("operator.names"), adjust::ConfirmacaoOperador::sqlNomes());
    k.comandoNomeado(S("login.user-list"), S(access::sql::kListaUsuarios));
    k.comandoNomeado(S("entry.product-read"), adjust::TDOMProduto::sqlLeitura());
    // The count import's blocks: codes, barcodes, the detail rows.
    k.comandoNomeado(S("import.codes-block"), adjust::ImportacaoContagem::sqlCodigosVarios());
    k.comandoNomeado(S("import.barcodes-block"), adjust::ImportacaoContagem::sqlBarrasVarios());
    for (bool ativos : {false, true})
        k.comandoNomeado(ativos ? S("import.details-block-active") : S("import.details-block"),
                         adjust::ListasProdutos::sqlDetalheVarios(ativos));
    for (int ativos = 0; ativos < 3; ++ativos)
        for (bool barras : {false, true}) {
            adjust::OpcoesExportacao o;
            o.todosAtivosInativos = ativos;
            o.somenteComCodigoDeBarras = barras;
            QString sql;
            for (const QString& l : adjust::sqlExportacao(o)) sql += l + QLatin1Char('\n');
            k.comandoNomeado(QStringLiteral("text-export.ativos%1-barras%2").arg(ativos).arg(int(barras)), sql);
            QString contagem;
            for (const QString& l : adjust::sqlContagemExportacao(o)) contagem += l + QLatin1Char('\n');
            k.comandoNomeado(QStringLiteral("text-export.count-ativos%1-barras%2").arg(ativos).arg(int(barras)), contagem);
        }
    // The recount of the balance's review: the products chosen, as integers.
    adjust::OpcoesExportacao recontagem;
    QString sql;
    for (const QString& l : adjust::sqlExportacao(recontagem, {3, 17, 42})) sql += l + QLatin1Char('\n');
    k.comandoNomeado(S("text-export.recount"), sql);
    QString contagem;
    for (const QString& l : adjust::sqlContagemExportacao(recontagem, {3, 17, 42})) contagem += l + QLatin1Char('\n');
    k.comandoNomeado(S("text-export.recount-count"), contagem);
}

// ---------------------------------------------------------------- statements the paths run

void inicioEAcesso(db::Conexao& c, Coletor& k) {
    k.setOrigem(S("startup.server-clock"));
    app::lerRelogioServidor(c);
    k.setOrigem(S("helpers"));
    common::RetornaDataServidor(c);
    common::NomeEmpresa(c);
    k.setOrigem(S("promotions"));
    common::AtualizaPromocoes(c, QDate::currentDate());

    k.setOrigem(S("login"));
    access::credenciaisConferem(c, S("MARIA"), kSenha1234);
    common::TabelaPermissoes permissoes;
    access::carregarPermissoes(c, S("MARIA"), kSenha1234, permissoes);
    access::provisionarOpcao621(c, permissoes, S("MARIA"), kSenha1234, false);
    k.setOrigem(S("password"));
    access::senhaAtualConfere(c, S("MARIA"), kSenha1234);
    access::gravarNovaSenha(c, S("MARIA"), kSenha1234, S("9999"));

    k.setOrigem(S("entry.product-read"));
    adjust::TDOMProduto::ler(c, 1);
}

void lancamentos(db::Conexao& c, Coletor& k) {
    adjust::LancamentoAjuste l(c);
    k.setOrigem(S("posting.next-number"));
    l.UltimoLancamento();
    const char* alterar[] = {"stock", "order", "both"};
    for (int balanco : {adjust::kBalancoSim, adjust::kBalancoNao})
        for (int a = 0; a < 3; ++a)
            for (int tipo : {adjust::kTipoSomar, adjust::kTipoSubtrair})
                for (int opcoes = 0; opcoes < 16; opcoes += 15) {
                    adjust::DadosLancamento d;
                    d.escolhas.RgBalanco = balanco;
                    d.escolhas.RGAjustar = a;
                    d.escolhas.RGTipo = tipo;
                    d.opcoes.ChBVlCusto = opcoes & 1;
                    d.opcoes.ChBvlVenda = opcoes & 2;
                    d.opcoes.CkbReferencia = opcoes & 4;
                    d.opcoes.CkbCodigoBarras = opcoes & 8;
                    d.CbCdFuncio = S("2");
                    adjust::LinhaAjuste linha;
                    linha.cdProduto = 2;
                    linha.quantidade = tipo == adjust::kTipoSomar ? 50 : 1.5;  // a balance above and below the stock
                    linha.precoCompra = 3.25;
                    linha.precoVenda = 5.9;
                    linha.referencia = S("RF-NOVA");
                    linha.codigoBarras = S("7890000000019");
                    linha.estoqueAntes = 45;
                    linha.pedidoAntes = 43;
                    k.setOrigem(QStringLiteral("posting.%1-%2-%3%4")
                                    .arg(balanco == adjust::kBalancoSim ? S("balance") : S("adjust"), S(alterar[a]),
                                         tipo == adjust::kTipoSomar ? S("add") : S("subtract"),
                                         opcoes ? S("-all-options") : QString()));
                    l.postar(d, {linha});
                }

    adjust::LinhaAjuste linha;
    linha.cdProduto = 2;
    linha.quantidade = 3;
    k.setOrigem(S("posting.review-stock"));
    l.estoqueAtual({linha});
    k.setOrigem(S("posting.approver"));
    adjust::conferirAprovador(c, S("ADM"), S("1234"), common::kBaseSenhaPadrao, 2, S("MARIA"));

    // The cancellation of the last posting, and a sale's number refused.
    common::TabelaPermissoes direitos;
    direitos.entrada(1).nrTag = S("611");
    direitos.entrada(1).dsExcluir = S("X");
    adjust::CancelamentoAjuste cancela(c);
    k.setOrigem(S("cancel.list"));
    cancela.recentes(30);
    const QString ultimo = adjust::LancamentoAjuste::numeroTexto(l.UltimoLancamento() - 1);
    k.setOrigem(S("cancel.preview"));
    cancela.ler(ultimo);
    k.setOrigem(S("cancel.run"));
    cancela.cancelar(ultimo, 2, direitos, S("S"));
    k.setOrigem(S("cancel.refused"));
    cancela.cancelar(S("999999"), 2, direitos, S("S"));
}

void autoAtualizacao(db::Conexao& c, Coletor& k, const QString& pasta) {
    const QString exe = pasta + QStringLiteral("/brelmok.exe");
    Coletor::gravarArquivo(exe, S("MZ executável"));
    atualizacao::VerificacaoAtualizacao::Ganchos g;
    g.mostraAtualizado = [] {};
    g.mostraErroAtualizacao = [](const QString&) {};
    g.log = [](const QString&) {};
    g.instalar = [](const QString&, const QByteArray&, const QString&) {};
    g.conteudoPublicado = [](const QString&, const QByteArray& b) { return b; };
    db::Consulta adoThread(c);
    for (int codigo : {3, 6}) {
        atualizacao::VerificacaoAtualizacao v(c, adoThread, codigo, S("2.0.2.90"), g);
        k.setOrigem(QStringLiteral("update.system%1").arg(codigo));
        const QString versao = v.VersaoNoBanco();
        v.AtualizacaoLiberada();
        if (versao.isEmpty()) {
            v.EnviaPrograma(exe);
        } else {
            v.ReenviaPrograma(exe);
            v.BaixaPrograma(exe, versao);
        }
    }
}

void busca(db::Conexao& c, Coletor& k) {
    // The procedure call as the search dialog makes it; its parameters as the
    // Procedimento declares them.
    k.setOrigem(S("search.procedure"));
    db::Procedimento p(c, S("VOS_ListaProdutosTAVO;1"));
    p.setTempoLimite(180);
    p.parametro(S("@OPCAO")).setInteiro(1);
    p.parametro(S("@PESQUISA")).setTexto(S("ARROZ"));
    p.abrir();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 2) {
        std::fputs("uso: brelmok-comandos-tsql PASTA\n", stderr);
        return 2;
    }
    const QString pasta = args.at(1);
    try {
        QDir(pasta).removeRecursively();
        if (!QDir().mkpath(pasta)) throw std::runtime_error("não foi possível criar " + pasta.toStdString());
        Coletor k(pasta);
        db::definirObservadorComandos([&k](const QString& sql) { k.comando(sql); });

        teste::PastaTemporaria tmp;
        db::Conexao c;
        // Through the SQLite ODBC driver: over ODBC the connection does not
        // compare without regard to accents itself (semAcento() false, as on
        // SQL Server), so the builders leave out the collation they add for
        // the embedded database.
        c.setStringConexao(
            QStringLiteral("Provider=MSDASQL;Driver=SQLite3;Database=%1").arg(teste::novoBancoDemo(tmp.caminho())));
        c.abrir();
        if (c.semAcento()) throw std::runtime_error("a conexão compara sem acentos por conta própria");

        relatorios(c, k);
        listasProdutos(k);
        inicioEAcesso(c, k);
        lancamentos(c, k);
        autoAtualizacao(c, k, tmp.caminho());
        busca(c, k);
        db::definirObservadorComandos({});
        // The pre-flight check's statements for SQL Server (their SQLite forms differ).
        k.setOrigem(S("preflight"));
        for (const QString& sql : app::comandosVerificacaoSqlServer()) k.comando(sql);

        const int n = k.gravar();
        k.gravarScript(S("devdb.script"), devdb::scriptSqlServer({}));
        devdb::OpcoesDados sensivel;
        sensivel.sensivelAcentos = true;
        k.gravarScript(S("devdb.script-accent-sensitive"), devdb::scriptSqlServer(sensivel));
        k.gravarScript(S("devdb.procedure-VOS_ListaProdutosTAVO"), devdb::procedimentoSqlServer());
        std::printf("%d comandos do programa em %s\n", n, pasta.toLocal8Bit().constData());
    } catch (const db::ErroBanco& e) {
        std::fprintf(stderr, "brelmok-comandos-tsql: %s: %s\n", e.operacao().toLocal8Bit().constData(),
                     e.textoServidor().toLocal8Bit().constData());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brelmok-comandos-tsql: %s\n", e.what());
        return 1;
    }
    return 0;
}
