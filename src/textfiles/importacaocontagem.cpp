#include "textfiles/importacaocontagem.h"

#include <QFile>
#include <algorithm>

#include <QHash>
#include <QSet>

#include "adjust/ajusteemcurso.h"
#include "adjust/listasprodutos.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "db/erro.h"
#include "entry/procuraproduto.h"
#include "textfiles/arquivocontagem.h"

namespace brelmok::adjust {

const QString ImportacaoContagem::kArquivoInvalido =
    QStringLiteral("Arquivo inválido. Verifique se o digito separador está correto!");

const QString ImportacaoContagem::kCancelada = QStringLiteral("importação cancelada pelo operador");

namespace {

// Why a text cannot be a product code (a whole number within int, as the
// column holds it), or empty when it can. Checked before the database sees
// it: SQL Server would refuse the whole statement, in English, and stop the
// import at that line.
QString motivoCodigoInvalido(const QString& texto) {
    const QString t = texto.trimmed();
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok) {
        for (const QChar ch : t)
            if (!ch.isDigit()) return QStringLiteral("código de produto inválido: não é um número");
        return QStringLiteral("código de produto grande demais (parece um código de barras)");
    }
    if (v <= 0) return QStringLiteral("código de produto inválido: não é maior que zero");
    if (v > 2147483647LL) return QStringLiteral("código de produto grande demais (parece um código de barras)");
    return {};
}

}  // namespace

QString ImportacaoContagem::sqlCodigosVarios() {
    return QStringLiteral("select cdProduto from produto with (nolock) where cdProduto in (%1)").arg(ListasProdutos::marcadoresLote());
}

QString ImportacaoContagem::sqlBarrasVarios() {
    // The lowest code of a barcode two products share, as a lookup by index gives it.
    return QStringLiteral(
               "select cdfabricante, min(cdProduto) as cdProduto from produto with (nolock) where cdfabricante in (%1) "
               "group by cdfabricante")
        .arg(ListasProdutos::marcadoresLote());
}

ImportacaoContagem::ImportacaoContagem(db::Conexao& conexao, AjusteEmCurso& ajuste, ProcuraProduto& procura,
                                       plataforma::Plataforma& plataforma)
    : conexao_(conexao), ajuste_(ajuste), procura_(procura), plataforma_(plataforma) {}

QByteArray ImportacaoContagem::lerArquivo(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(caminho, f.errorString()).toStdString());
    if (f.size() > kLimiteArquivo)
        throw std::runtime_error(QStringLiteral("O arquivo %1 tem %2 MB; um arquivo de contagem tem no máximo %3 MB.")
                                     .arg(caminho)
                                     .arg(f.size() / (1024 * 1024))
                                     .arg(kLimiteArquivo / (1024 * 1024))
                                     .toStdString());
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw std::runtime_error(
            QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(caminho, f.errorString()).toStdString());
    return bytes;
}

void ImportacaoContagem::importar(const QByteArray& bytes, const QString& separador, ResumoImportacao& resumo,
                                  CamposEntrada& c, AcaoEntrada& ultima) {
    using R = ResultadoEntrada::Regra;
    const std::vector<LinhaContagem> linhas = lerArquivoContagem(bytes, separador);
    db::Consulta porBarras(conexao_);
    porBarras.adicionarLinha(QStringLiteral("select cdProduto, nmProduto from produto with (nolock) where 1 = 1"));
    porBarras.adicionarLinha(QStringLiteral("and cdfabricante = :cdfabricante"));
    // The lines are looked up a block at a time, one statement for many
    // codes: a file of 10,000 lines is forty questions, not 20,000.
    db::Consulta codigosVarios(conexao_), barrasVarios(conexao_);
    codigosVarios.setSql(sqlCodigosVarios());
    barrasVarios.setSql(sqlBarrasVarios());
    QSet<qint64> existentes;          // the block's codes that are products
    QHash<QString, QString> barrasDe;  // the block's barcodes -> their product's code
    size_t proximoBloco = 0;
    const auto anteciparBloco = [&](size_t inicio) {
        existentes.clear();
        barrasDe.clear();
        procura_.esquecerDetalhes();
        std::vector<qint64> codigos;
        QStringList barras;
        const size_t fim = std::min(linhas.size(), inicio + size_t(ListasProdutos::kLote));
        for (size_t i = inicio; i < fim; ++i) {
            const LinhaContagem& l = linhas[i];
            if (l.tipo != LinhaContagem::Tipo::Valida) continue;
            const bool codigoValido = motivoCodigoInvalido(l.campo1).isEmpty();
            if ((resumo.porCodigo || resumo.automatico) && codigoValido) codigos.push_back(l.campo1.trimmed().toLongLong());
            if (!resumo.porCodigo || resumo.automatico) barras << l.campo1;
        }
        if (!codigos.empty()) {
            codigosVarios.fechar();
            ListasProdutos::preencherLote(codigosVarios, codigos.size(), [&](db::Parametro& p, size_t k) { p.setInteiro(codigos[k]); });
            codigosVarios.abrir();
            for (codigosVarios.primeiro(); !codigosVarios.eof(); codigosVarios.proximo())
                existentes.insert(codigosVarios.campo(0).inteiro());
            codigosVarios.fechar();
        }
        QSet<qint64> achados = existentes;
        if (!barras.isEmpty()) {
            barrasVarios.fechar();
            ListasProdutos::preencherLote(barrasVarios, size_t(barras.size()), [&](db::Parametro& p, size_t k) { p.setTexto(barras[qsizetype(k)]); });
            barrasVarios.abrir();
            for (barrasVarios.primeiro(); !barrasVarios.eof(); barrasVarios.proximo()) {
                const qint64 cd = barrasVarios.campo(1).inteiro();
                barrasDe.insert(barrasVarios.campo(0).texto(), QString::number(cd));
                achados.insert(cd);
            }
            barrasVarios.fechar();
        }
        procura_.anteciparDetalhes(std::vector<qint64>(achados.begin(), achados.end()));
        proximoBloco = fim;
    };
    // The product of a line's first field, or empty; the reason it cannot be looked up in 'motivo'.
    const auto achar = [&](const QString& campo, QString& motivo) {
        const auto em = [&](db::Consulta& q) {
            q.fechar();
            q.parametro(QStringLiteral("cdfabricante")).setTexto(campo);
            q.abrir();
            const QString cd = q.vazia() ? QString() : q.campo(QStringLiteral("cdProduto")).texto();
            q.fechar();
            return cd;
        };
        // The block's answer; a barcode it did not match as written asks alone
        // (the database may compare texts more loosely than equal bytes).
        const auto porCodigoBloco = [&] {
            const qint64 n = campo.trimmed().toLongLong();
            return existentes.contains(n) ? QString::number(n) : QString();
        };
        const bool exato = conexao_.backend() == db::Backend::Sqlite;  // SQLite compares the bytes: not in the block is not there
        const auto porBarrasBloco = [&] {
            return barrasDe.contains(campo) ? barrasDe.value(campo) : exato ? QString() : em(porBarras);
        };
        const QString invalido = motivoCodigoInvalido(campo);
        if (resumo.automatico) {
            const QString cd = invalido.isEmpty() ? porCodigoBloco() : QString();
            return cd.isEmpty() ? porBarrasBloco() : cd;
        }
        if (!resumo.porCodigo) return porBarrasBloco();
        motivo = invalido;
        return invalido.isEmpty() ? porCodigoBloco() : QString();
    };
    // What was read ahead goes with the import, however it ends.
    struct Esquecer {
        ProcuraProduto& p;
        ~Esquecer() { p.esquecerDetalhes(); }
    } esquecer{procura_};
    // No valid line at all: the separator is wrong, and the file is refused as a whole.
    const bool algumaValida = std::any_of(linhas.begin(), linhas.end(),
                                          [](const LinhaContagem& l) { return l.tipo == LinhaContagem::Tipo::Valida; });
    auto mostrar = [&] {
        if (mostrarCampos) mostrarCampos(c);
    };

    for (size_t indice = 0; indice < linhas.size(); ++indice) {
        const LinhaContagem& l = linhas[indice];
        if (aoAvancar) aoAvancar(l.numero, int(linhas.size()));
        if (cancelado && cancelado()) throw FalhaLinha(l.numero, kCancelada);
        resumo.lidas = l.numero;
        // A failure reading the block stops the import at its first line; the lines before stay.
        if (indice >= proximoBloco) anteciparBloco(indice);
        switch (l.tipo) {
            case LinhaContagem::Tipo::Vazia:
                ++resumo.emBranco;
                continue;
            case LinhaContagem::Tipo::SemCampos:
                if (!algumaValida) throw FalhaLinha(l.numero, kArquivoInvalido);
                // One line the collector wrote badly: listed, and the import goes on.
                resumo.ignoradas.append({l.numero, l.texto.trimmed(), QStringLiteral("linha sem o separador")});
                continue;
            case LinhaContagem::Tipo::QuantidadeInvalida:
                // Would reach the grid as text and fail the posting later: listed instead.
                resumo.ignoradas.append({l.numero, l.campo1, QStringLiteral("quantidade inválida: %1").arg(l.campo2)});
                continue;
            case LinhaContagem::Tipo::Valida:
                break;
        }
        auto ignorar = [&](const QString& motivo) { resumo.ignoradas.append({l.numero, l.campo1, motivo}); };
        // The quantity field would cut a longer text short, changing the count.
        QString quantidade = l.campo2;
        if (quantidade.size() > comprimentoQuantidade) quantidade = formatarNumero(l.quantidade, QString());
        if (quantidade.size() > comprimentoQuantidade) {
            ignorar(QStringLiteral("quantidade grande demais: %1").arg(l.campo2));
            continue;
        }
        QString motivo;
        const QString codigo = achar(l.campo1, motivo);
        if (!motivo.isEmpty()) {
            ignorar(motivo);
            continue;
        }
        ultima = AcaoEntrada::Nenhuma;

        // The code as typed and Enter: the product shown, or the message.
        if (c.EdtCodigo != codigo) {
            c.EdtCodigo = codigo;
            c.produtoMostrado = -1;
        }
        if (codigo.isEmpty()) {  // as Enter on an empty code: nothing
            c.EdtQtd = quantidade;
            ignorar(QStringLiteral("produto não encontrado"));
            continue;
        }
        // A product code, whatever its length and in reference mode too: the
        // product is found by its code, as a short code typed is.
        // The detail row joins what the lookup list does (promotion row, tax
        // rate, group, active when asked): found there is in the list.
        const qint64 cd = codigo.toLongLong();
        if (!procura_.ler(cd, formatoQuantidade, c)) {
            // The entry fields still show the previous product: a line made
            // now would carry its figures under this code.
            c.EdtQtd = quantidade;
            mostrar();
            if (produtoNaoEncontrado) produtoNaoEncontrado();
            ignorar(QStringLiteral("produto fora da lista de produtos da tela"));
            continue;
        }
        c.EdtQtd = quantidade;

        EntradaLinha e = EntradaLinha::nova(EntradaItem::montarLinha(c), c.LblUnidade);
        e.forma = EntradaLinha::Forma::Soma;
        ResultadoEntrada r = ajuste_.lancar(e);
        if (r.regra == R::ConfirmarZero) {
            mostrar();
            if (!confirmarZerarItem(plataforma_, itensAlterar().value(ajuste_.escolhas().RGAjustar), dono)) {
                EntradaItem::limparCampos(c);
                ultima = AcaoEntrada::Descartada;
                ignorar(r.motivo());
                continue;
            }
            e.zeroConfirmado = true;
            r = ajuste_.lancar(e);
        }
        switch (r.regra) {
            case R::Aceita:
                ++resumo.incluidas;
                EntradaItem::limparCampos(c);
                ultima = AcaoEntrada::Incluida;
                break;
            case R::Somada:
                // The count went to the product's line; the entry then shows a 0.
                ++resumo.somadas;
                c.EdtQtd = QStringLiteral("0");
                break;
            default:
                ignorar(r.motivo());
                break;
        }
    }
}

}  // namespace brelmok::adjust
