#include "textfiles/importacaocontagem.h"

#include <QFile>

#include "adjust/ajusteemcurso.h"
#include "db/consulta.h"
#include "db/erro.h"
#include "entry/procuraproduto.h"
#include "textfiles/arquivocontagem.h"

namespace brelmok::adjust {

const QString ImportacaoContagem::kArquivoInvalido =
    QStringLiteral("Arquivo inválido. Verifique se o digito separador está correto!");

namespace {

// The lookup by product code binds the text to the int column. SQL Server
// converts it and refuses what is not an int; SQLite would just find no row,
// skipping the line silently. Every backend refuses it as the server does.
void exigirInteiroComoServidor(const QString& texto) {
    // Blanks around, a sign, decimal digits; the value within int.
    const QString& t = texto;
    qsizetype i = 0, fim = t.size();
    while (i < fim && t[i] == QLatin1Char(' ')) ++i;
    while (fim > i && t[fim - 1] == QLatin1Char(' ')) --fim;
    const bool negativo = i < fim && t[i] == QLatin1Char('-');
    if (i < fim && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ++i;
    qint64 valor = 0;
    bool estourou = false;
    const qsizetype inicio = i;
    for (; i < fim; ++i) {
        const char16_t ch = t[i].unicode();
        if (ch < u'0' || ch > u'9') break;
        valor = valor * 10 + (ch - u'0');
        if (valor > 2147483648LL) {
            estourou = true;
            valor = 2147483648LL;
        }
    }
    if (i == inicio || i != fim)
        throw db::ErroBanco(QStringLiteral("consultar"),
                            QStringLiteral("Conversion failed when converting the nvarchar value '%1' to data type int.")
                                .arg(texto));
    if (estourou || valor > (negativo ? 2147483648LL : 2147483647LL))
        throw db::ErroBanco(QStringLiteral("consultar"),
                            QStringLiteral("The conversion of the nvarchar value '%1' overflowed an int column.").arg(texto));
}

}  // namespace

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
    db::Consulta procura(conexao_);
    procura.adicionarLinha(QStringLiteral("select cdProduto, nmProduto from produto with (nolock) where 1 = 1"));
    procura.adicionarLinha(resumo.porCodigo ? QStringLiteral("and cdProduto = :cdfabricante")
                                            : QStringLiteral("and cdfabricante = :cdfabricante"));
    auto mostrar = [&] {
        if (mostrarCampos) mostrarCampos(c);
    };

    for (const LinhaContagem& l : linhas) {
        if (aoAvancar) aoAvancar(l.numero, int(linhas.size()));
        resumo.lidas = l.numero;
        switch (l.tipo) {
            case LinhaContagem::Tipo::Vazia:
                ++resumo.emBranco;
                continue;
            case LinhaContagem::Tipo::SemCampos:
                throw FalhaLinha(l.numero, kArquivoInvalido);
            case LinhaContagem::Tipo::QuantidadeInvalida:
                // Would reach the grid as text and fail the posting later, naming no line.
                throw FalhaLinha(l.numero,
                                 QStringLiteral("Quantidade inválida na linha %1 do arquivo: %2").arg(l.numero).arg(l.texto));
            case LinhaContagem::Tipo::Valida:
                break;
        }
        if (resumo.porCodigo) exigirInteiroComoServidor(l.campo1);
        procura.fechar();
        procura.parametro(QStringLiteral("cdfabricante")).setTexto(l.campo1);
        procura.abrir();
        const QString codigo = procura.vazia() ? QString() : procura.campo(QStringLiteral("cdProduto")).texto();
        procura.fechar();

        // The quantity field would cut a longer text short, changing the count.
        QString quantidade = l.campo2;
        if (quantidade.size() > comprimentoQuantidade) quantidade = formatarNumero(l.quantidade, QString());
        if (quantidade.size() > comprimentoQuantidade)
            throw FalhaLinha(l.numero, QStringLiteral("Quantidade grande demais na linha %1 do arquivo: %2")
                                           .arg(l.numero)
                                           .arg(l.texto));
        auto ignorar = [&](const QString& motivo) { resumo.ignoradas.append({l.numero, l.campo1, motivo}); };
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
        const qint64 cd = codigo.toLongLong();
        if (!procura_.naLista(cd) || !procura_.ler(cd, formatoQuantidade, c)) {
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
