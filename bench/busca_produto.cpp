// One keystroke in "Pesquisar Produto" on a 100,000-product database, from
// the key to the grid showing its first rows, against the same procedure
// query read on SQLite's C API in this process: a prefix search
// ("Descrição - F3") and "Descrição Contendo - F7". Ours matches and sorts
// without regard to case and accents (the folding LIKE and CI_AI); the
// reference is SQLite's nearest built-in, its LIKE (ASCII case only) and
// NOCASE.
#include <sqlite3.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableView>
#include <optional>

#include "search/frmbuscaproduto.h"
#include "common/grupoopcoes.h"
#include "common/contexto.h"
#include "common/tabelapermissoes.h"
#include "ambiente.h"
#include "comum.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "db/procedimento.h"
#include "platform/plataformateste.h"

using namespace brelmok;

namespace {

// The stand-in procedure read on the C API with the values the window binds.
size_t procedimentoPelaApiC(sqlite3* db, const QByteArray& sql, int opcao, const QByteArray& pesquisa) {
    // The statement is prepared and finalized on each call, so the reference time includes
    // compiling the query as well as stepping through it.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "prepare: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    auto idx = [st](const char* n) { return sqlite3_bind_parameter_index(st, n); };
    sqlite3_bind_int(st, idx(":OPCAO"), opcao);
    // SQLITE_STATIC makes SQLite keep the pointer without copying, so the bytes of pesquisa must
    // stay put until the finalize below.
    sqlite3_bind_text(st, idx(":PESQUISA"), pesquisa.constData(), int(pesquisa.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, idx(":DSATIVO"), "S", 1, SQLITE_STATIC);
    sqlite3_bind_null(st, idx(":DSFLAG_S"));
    sqlite3_bind_text(st, idx(":TIPO_PRODUTO"), "%", 1, SQLITE_STATIC);
    sqlite3_bind_int(st, idx(":DESCONTO"), 1);
    sqlite3_bind_int(st, idx(":IS_INVENTARIO"), 0);
    sqlite3_bind_int(st, idx(":ANO_INVENTARIO"), 1);
    sqlite3_bind_text(st, idx(":SOMENTE_EM_PREVENDA"), "0", 1, SQLITE_STATIC);
    const int ncol = sqlite3_column_count(st);
    std::vector<std::vector<bench::Celula>> linhas;
    while (sqlite3_step(st) == SQLITE_ROW) {
        auto& l = linhas.emplace_back();
        l.reserve(size_t(ncol));
        for (int i = 0; i < ncol; ++i) {
            switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER:
                    l.emplace_back(std::int64_t(sqlite3_column_int64(st, i)));
                    break;
                case SQLITE_FLOAT:
                    l.emplace_back(sqlite3_column_double(st, i));
                    break;
                case SQLITE_TEXT:
                    // The pointer from SQLite is valid only until the next step or the finalize,
                    // hence the copy; taking the length from the byte count keeps embedded zero
                    // bytes.
                    l.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                               size_t(sqlite3_column_bytes(st, i))));
                    break;
                default:
                    // NULL lands here and becomes an empty monostate cell, which keeps the row at
                    // ncol cells.
                    l.emplace_back();
                    break;
            }
        }
    }
    sqlite3_finalize(st);
    return linhas.size();
}

}  // namespace

int main(int argc, char** argv) {
    bench::Ambiente ambiente(argc, argv);
    const QString& banco = ambiente.banco;
    db::Conexao& c = ambiente.conexao;
    common::Contexto& ctx = ambiente.ctx;

    sqlite3* api = nullptr;
    if (sqlite3_open_v2(banco.toUtf8().constData(), &api, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
    // NOCASE is built into SQLite. This plain connection registers no collation, and a statement
    // naming an unknown one would fail to prepare.
    const QByteArray corpo =
        db::corpoProcedimentoSqlite(QStringLiteral("VOS_ListaProdutosTAVO"), QStringLiteral("NOCASE")).toUtf8();
    if (!c.semAcento()) {
        std::fprintf(stderr, "the connection does not fold case and accents\n");
        return 1;
    }

    // Texts taken from the data: a name's first three letters, and four from its middle.
    db::Consulta q(c);
    q.setSql(QStringLiteral("select nmProduto from Produto where dsAtivo = 'S' order by cdProduto limit 1 offset 5000"));
    q.abrir();
    const QString nome = q.campo(0).texto();

    std::optional<adjust::TDOMProduto> produto;
    adjust::TFormBuscaProduto frm(ctx, produto, QStringLiteral("2"), QString(), false);
    frm.show();
    // Work queued by show() is run here, so that it does not fall inside the first keystroke.
    QCoreApplication::processEvents();

    // With a name such as PARAFUSO, left(3) makes the prefix case type PAR and mid(2, 4) makes the
    // other type RAFU.
    struct Caso {
        const char* nome;
        int chave;
        QString texto;
    } casos[] = {{"search-keystroke-prefix-100k", 1, nome.left(3)}, {"search-keystroke-contains-100k", 5, nome.mid(2, 4)}};
    for (const Caso& k : casos) {
        frm.RadioGroup1->setItemIndex(k.chave);
        // The text is split so that just its last character is typed: for PAR, PA is put in place
        // beforehand and R is the key.
        const QString antes = k.texto.left(k.texto.size() - 1);
        const QChar ultima = k.texto.back();
        auto tecla = [&] {
            {
                // Without the blocker, restoring the shorter text would emit textChanged inside
                // the timed stretch. The inner scope ends the blocking before the key is sent, and
                // setText leaves the cursor at the end, where the character is added.
                const QSignalBlocker b(frm.EdtConsulta);
                frm.EdtConsulta->setText(antes);
            }
            // QLineEdit inserts the event's text, so the key code need not match the character.
            // sendEvent delivers synchronously: the handlers have run when it returns.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ultima));
            QApplication::sendEvent(frm.EdtConsulta, &press);
            // repaint() paints at once; update() would merely queue the painting and leave it out
            // of the time.
            frm.DBGrid1->viewport()->repaint();  // the first rows painted
        };
        const QByteArray textoUtf8 = k.texto.toUtf8();
        const int opcao = adjust::TFormBuscaProduto::opcaoDaChave(k.chave);
        size_t linhasApi = 0;
        auto ref = [&] { linhasApi = procedimentoPelaApiC(api, corpo, opcao, textoUtf8); };
        // Two untimed rounds warm the caches of both sides and leave the results compared below.
        for (int i = 0; i < 2; ++i) {
            tecla();
            ref();
        }
        // A ratio means something only if both sides found the same number of rows. Zero is
        // refused too, since two empty results would agree without proving anything.
        if (frm.EdtConsulta->text() != k.texto || linhasApi != size_t(frm.modelo->rowCount()) || linhasApi == 0) {
            std::fprintf(stderr, "%s: rows differ: ours %d, C API %zu (text '%s')\n", k.nome, frm.modelo->rowCount(), linhasApi,
                         qPrintable(frm.EdtConsulta->text()));
            return 1;
        }
        const double r = bench::razaoMediana(
            15, [&] { return bench::medianaMs(3, tecla); }, [&] { return bench::medianaMs(3, ref); });
        // These times come from fresh runs, so their quotient can differ a little from the ratio
        // reported below.
        std::fprintf(stderr, "%s: %zu rows, ours %.2f ms, C API %.2f ms\n", k.nome, linhasApi, bench::medianaMs(3, tecla),
                     bench::medianaMs(3, ref));
        bench::figura(k.nome, r, "x", "<= 1.3x");
    }
    frm.reject();
    sqlite3_close(api);
    return 0;
}
