// The first page's text file operations: "Gerar Texto" (the product file for
// hand-held collectors) and "Importar Texto" (a collector's count file into
// the grid, as if keyed in), and the panel that reports the import.

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "arquivocontagem.h"
#include "common/filtroenter.h"
#include "db/consulta.h"
#include "db/erro.h"
#include "entradaitem.h"
#include "exportacaotexto.h"
#include "frmopcoesgerartexto.h"
#include "frmprincipal.h"
#include "grupoopcoes.h"
#include "itensajuste.h"
#include "listasprodutos.h"
#include "platform/plataforma.h"
#include "progresso.h"
#include "resumoimportacao.h"

namespace brelmok::adjust {

namespace {

using plataforma::Botao;

const QString kArquivoInvalido = QStringLiteral("Arquivo inválido. Verifique se o digito separador está correto!");
// A count file is a few hundred kilobytes; a file this big was picked by mistake.
constexpr qint64 kLimiteArquivo = 64 * 1024 * 1024;

// An import failure at a line of the file.
struct FalhaLinha : std::runtime_error {
    FalhaLinha(int numero, const QString& texto) : std::runtime_error("linha"), linha(numero), mensagem(texto) {}
    int linha;
    QString mensagem;
};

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

QByteArray lerArquivo(const QString& caminho) {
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

}  // namespace

// ---------------------------------------------------------------- the panel

QWidget* TfrmSaida::montarPainelImportacao(QWidget* pai) {
    PnlImportacao = new QFrame(pai);
    PnlImportacao->setObjectName(QStringLiteral("PnlImportacao"));
    PnlImportacao->setFrameShape(QFrame::StyledPanel);
    auto* h = new QHBoxLayout(PnlImportacao);
    h->setContentsMargins(4, 4, 4, 4);
    MemoImportacao = new QPlainTextEdit(PnlImportacao);
    MemoImportacao->setObjectName(QStringLiteral("MemoImportacao"));
    MemoImportacao->setReadOnly(true);
    MemoImportacao->setFocusPolicy(Qt::ClickFocus);  // Enter walks the entry fields, not this
    MemoImportacao->setFixedHeight(104);
    MemoImportacao->setLineWrapMode(QPlainTextEdit::NoWrap);
    h->addWidget(MemoImportacao, 1);
    auto* botoes = new QVBoxLayout;
    BtnCopiarImportacao = new QPushButton(QStringLiteral("Copiar"), PnlImportacao);
    BtnCopiarImportacao->setObjectName(QStringLiteral("BtnCopiarImportacao"));
    BtnCopiarImportacao->setToolTip(QStringLiteral("Copiar o resumo da importação"));
    BtnSalvarImportacao = new QPushButton(QStringLiteral("Salvar..."), PnlImportacao);
    BtnSalvarImportacao->setObjectName(QStringLiteral("BtnSalvarImportacao"));
    BtnSalvarImportacao->setToolTip(QStringLiteral("Salvar o resumo da importação em um arquivo texto"));
    BtnFecharImportacao = new QPushButton(QStringLiteral("Fechar"), PnlImportacao);
    BtnFecharImportacao->setObjectName(QStringLiteral("BtnFecharImportacao"));
    for (QPushButton* b : {BtnCopiarImportacao, BtnSalvarImportacao, BtnFecharImportacao}) {
        b->setFocusPolicy(Qt::NoFocus);
        botoes->addWidget(b);
    }
    botoes->addStretch(1);
    h->addLayout(botoes);
    PnlImportacao->setVisible(false);
    return PnlImportacao;
}

void TfrmSaida::ligarPainelImportacao() {
    // The panel's buttons act on every refused scan, the last ones included.
    ligar(BtnCopiarImportacao, &QPushButton::clicked, [this] {
        listarRecusadas();
        QApplication::clipboard()->setText(MemoImportacao->toPlainText());
    });
    ligar(BtnSalvarImportacao, &QPushButton::clicked, [this] {
        listarRecusadas();
        salvarResumoImportacao();
    });
    ligar(BtnFecharImportacao, &QPushButton::clicked, [this] {
        listarRecusadas();
        PnlImportacao->setVisible(false);
        EdtCodigo->setFocus();
    });
}

void TfrmSaida::salvarResumoImportacao() {
    plataforma::FiltroArquivo f{QStringLiteral("importacao.txt"), SaveDialog1.filtro, SaveDialog1.pastaInicial,
                                QStringLiteral("Salvar resumo da importação")};
    const QString caminho = ctx_.plataforma.salvarArquivo(f, this);
    if (caminho.isEmpty()) return;
    QSaveFile arquivo(caminho);
    QByteArray bytes = MemoImportacao->toPlainText().toUtf8();
    bytes.append('\n');
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(bytes) != bytes.size() || !arquivo.commit())
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(caminho, arquivo.errorString()).toStdString());
}

void TfrmSaida::mostrarResumoImportacao(const ResumoImportacao& r) {
    listarRecusadas();
    MemoImportacao->setPlainText(r.texto());
    painelLeituras_ = false;
    PnlImportacao->setVisible(true);
}

// ---------------------------------------------------------------- export

void TfrmSaida::BtnGerarTextoClick() {
    if (operacaoTexto_) return;
    const QScopedValueRollback emCurso(operacaoTexto_, true);
    OpcoesExportacao o;
    {
        // No way to cancel: however it is closed, the export goes on.
        TformOpcoesGerarTexto opcoes(this, o.todosAtivosInativos, o.somenteComCodigoDeBarras, o.comReferencia);
        opcoes.exec();
    }
    QStringList linhas;
    {
        Progresso progresso(this, QStringLiteral("Gerar Texto"), QStringLiteral("Produto %1 de %2"));
        linhas = gerarLinhasExportacao(ctx_.conexao, o, [&progresso](int feitas, int total) {
            progresso.setTotal(total);
            progresso.avancar(feitas);
        });
    }
    const QString caminho = ctx_.plataforma.salvarArquivo(SaveDialog1, this);
    if (caminho.isEmpty()) return;
    SaveDialog1.nomeInicial = caminho;
    gravarArquivoExportacao(caminho, bytesArquivoExportacao(linhas));
}

// ---------------------------------------------------------------- import

Botao TfrmSaida::dialogoCodigoOuBarras(const QString& mensagem, const QString& titulo, plataforma::TipoMensagem tipo,
                                       const QList<Botao>& botoes, Botao padrao, int contextoAjuda) {
    Q_UNUSED(contextoAjuda);  // no help file on this desktop
    plataforma::Caixa c;
    c.tipo = tipo;
    c.titulo = titulo;
    c.texto = mensagem;
    c.botoes = botoes;
    c.padrao = padrao;
    c.rotulos = {{Botao::Sim, QStringLiteral("Cód Produto")},
                 {Botao::Nao, QStringLiteral("Cód Barras")},
                 {Botao::Cancelar, QStringLiteral("Cancelar")}};
    return ctx_.plataforma.mostrar(c, this);
}

void TfrmSaida::btnImportarTextoClick() {
    if (operacaoTexto_) return;
    const QScopedValueRollback emCurso(operacaoTexto_, true);

    // 1-3. The separator: one character; empty ends here.
    const QString proposta = QStringLiteral("|");
    auto pedirSeparador = [&] {
        return ctx_.plataforma.entrada(QStringLiteral("Digite o dígito separador dos campos no arquivo texto"),
                                       QStringLiteral("Dígito Separador"), proposta, this);
    };
    QString separador = pedirSeparador();
    while (separador.size() > 1) {
        ctx_.plataforma.aviso(
            QStringLiteral("Separador inválido! Digite somente um caractere. Ex.: Pipe(|) Hífen(-) Ponto e vírgula(;) etc..."),
            this, QStringLiteral("Atenção"));
        separador = pedirSeparador();
    }
    if (separador.isEmpty()) return;

    // 4-5. The key of the file's first field.
    Botao chave;
    {
        common::SemEnterTab semEnter(ganchoEnter);
        chave = dialogoCodigoOuBarras(
            QStringLiteral("Deseja pesquisar os produtos que estão no arquivo pelo Código do Produto ou Código de Barras?"),
            QStringLiteral("Confirmação"), plataforma::TipoMensagem::Pergunta, {Botao::Sim, Botao::Nao, Botao::Cancelar},
            Botao::Nao, 1);
    }
    if (chave != Botao::Sim && chave != Botao::Nao) return;

    // 6. Balance mode; with lines kept, the file is merged into them.
    {
        const QSignalBlocker semSinal(RgBalanco);
        RgBalanco->setItemIndex(kBalancoSim);
    }
    RgBalancoClick();

    // 7. The file.
    const QString caminho = ctx_.plataforma.abrirArquivo(OpenDialog1, this);
    if (caminho.isEmpty()) return;
    OpenDialog1.nomeInicial = caminho;

    // 8. Line by line; a failure keeps what was applied before it.
    ResumoImportacao resumo;
    resumo.arquivo = caminho;
    resumo.porCodigo = chave == Botao::Sim;
    QString erro;
    try {
        importarContagem(caminho, separador, resumo);
    } catch (const FalhaLinha& e) {
        resumo.linhaErro = e.linha;
        erro = e.mensagem;
    } catch (const db::ErroBanco& e) {
        erro = e.mensagem();
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    if (!erro.isEmpty()) {
        if (resumo.linhaErro == 0 && resumo.lidas > 0) resumo.linhaErro = resumo.lidas;
        resumo.erro = erro;
        common::SemEnterTab semEnter(ganchoEnter);
        ctx_.plataforma.erro(erro, this, QStringLiteral("Erro"));
    }
    mostrarResumoImportacao(resumo);
}

void TfrmSaida::importarContagem(const QString& caminho, const QString& separador, ResumoImportacao& resumo) {
    const std::vector<LinhaContagem> linhas = lerArquivoContagem(lerArquivo(caminho), separador);
    db::Consulta procura(ctx_.conexao);
    procura.adicionarLinha(QStringLiteral("select cdProduto, nmProduto from produto with (nolock) where 1 = 1"));
    procura.adicionarLinha(resumo.porCodigo ? QStringLiteral("and cdProduto = :cdfabricante")
                                            : QStringLiteral("and cdfabricante = :cdfabricante"));

    // The entry fields as the operator's keying would leave them line after
    // line. The screen catches up before anything is asked or shown, at each
    // repaint and at the end: laying a field's text out again for every line
    // would cost more than the lookups themselves.
    struct Entrada {
        TfrmSaida& j;
        CamposEntrada c;
        AcaoEntrada ultima = AcaoEntrada::Nenhuma;
        bool atrasada = false;
        void mostrar() {
            if (atrasada) j.sincronizarEntrada(c);
            atrasada = false;
        }
        ~Entrada() {
            mostrar();
            if (ultima != AcaoEntrada::Nenhuma) j.aplicarEntrada(c, ultima);
        }
    } entrada{*this, camposEntrada()};
    CamposEntrada& c = entrada.c;
    const Escolhas e = escolhas();
    const OpcoesAtualizacao o = opcoes();
    entrada_->formatoCasasDecimais(int(inteiroTela(configuracao_.casasQtd)));  // the quantities' pattern

    Progresso progresso(this, QStringLiteral("Importar Texto"), QStringLiteral("Linha %1 de %2"), int(linhas.size()));
    progresso.setAntesDePintar([&entrada] { entrada.mostrar(); });
    for (const LinhaContagem& l : linhas) {
        progresso.avancar(l.numero);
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
        if (quantidade.size() > EdtQtd->maxLength()) quantidade = formatarNumero(l.quantidade, QString());
        if (quantidade.size() > EdtQtd->maxLength())
            throw FalhaLinha(l.numero, QStringLiteral("Quantidade grande demais na linha %1 do arquivo: %2")
                                           .arg(l.numero)
                                           .arg(l.texto));
        // A code the grid holds gets the count added there; the entry then shows a 0.
        const bool somada = !codigo.isEmpty() && ItensAjuste1->somarQuantidade(codigo, l.quantidade) > 0;
        if (somada) quantidade = QStringLiteral("0");

        // The code as typed and Enter: the product shown, or the message.
        entrada.atrasada = true;
        entrada.ultima = AcaoEntrada::Nenhuma;
        if (c.EdtCodigo != codigo) {
            c.EdtCodigo = codigo;
            c.produtoMostrado = -1;
        }
        const bool mostrado = lerCodigoImportado(codigo, c);
        c.EdtQtd = quantidade;
        auto ignorar = [&](const QString& motivo) { resumo.ignoradas.append({l.numero, l.campo1, motivo}); };
        if (codigo.isEmpty()) {
            ignorar(QStringLiteral("produto não encontrado"));
            continue;
        }
        if (somada) {
            ++resumo.somadas;
            continue;
        }
        if (!mostrado) {
            // The entry fields still show the previous product: a line made
            // now would carry its figures under this code.
            ignorar(QStringLiteral("produto fora da lista de produtos da tela"));
            continue;
        }
        if (entrada_->incluirPodePerguntar(c, e, o)) entrada.mostrar();
        AcaoEntrada a;
        {
            common::SemEnterTab semEnter(ganchoEnter);
            a = entrada_->incluirItemGrid(c, e, o);
        }
        entrada.ultima = a;
        if (a == AcaoEntrada::Incluida)
            ++resumo.incluidas;
        else if (a == AcaoEntrada::Descartada)
            ignorar(QStringLiteral("quantidade zero não confirmada"));
        else
            ignorar(QStringLiteral("linha recusada"));
    }
}

bool TfrmSaida::lerCodigoImportado(const QString& codigo, CamposEntrada& c) {
    if (codigo.isEmpty()) return false;  // as Enter on an empty code: nothing
    // A product code, whatever its length and in reference mode too: the
    // product is found by its code, as a short code typed is.
    db::Consulta& procura = listas_->ADOQryProcura();
    if (procura.localizar(QStringLiteral("cdProduto"), codigo) &&
        lerProduto(procura.campo(QStringLiteral("cdProduto")).inteiro(), entrada_->formatoQuantidade(), c))
        return true;
    sincronizarEntrada(c);
    produtoNaoEncontrado();
    return false;
}

}  // namespace brelmok::adjust
