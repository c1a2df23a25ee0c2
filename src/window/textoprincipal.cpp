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

#include "textfiles/arquivocontagem.h"
#include "common/filtroenter.h"
#include "db/consulta.h"
#include "db/erro.h"
#include "entry/entradaitem.h"
#include "textfiles/exportacaotexto.h"
#include "textfiles/frmopcoesgerartexto.h"
#include "window/frmprincipal.h"
#include "window/telacontagem.h"
#include "common/grupoopcoes.h"
#include "adjust/itensajuste.h"
#include "adjust/listasprodutos.h"
#include "platform/plataforma.h"
#include "common/progresso.h"
#include "common/texto.h"
#include "textfiles/importacaocontagem.h"
#include "textfiles/resumoimportacao.h"

namespace brelmok::adjust {

using plataforma::Botao;

// ---------------------------------------------------------------- the panel

QWidget* TfrmSaida::montarPainelImportacao(QWidget* pai) {
    // The memo and the buttons belong to the panel, so Qt frees them with it. They do nothing
    // until ligarPainelImportacao connects them.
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
    // Each entry stays on one row and long ones scroll sideways. The copied or saved text would be
    // the same with wrapping, since soft breaks are not part of toPlainText.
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
        // A click leaves the keyboard focus where it was, so the keys that follow still reach the
        // field in use.
        b->setFocusPolicy(Qt::NoFocus);
        botoes->addWidget(b);
    }
    botoes->addStretch(1);
    h->addLayout(botoes);
    // Hidden explicitly, so showing the window does not show an empty panel;
    // mostrarResumoImportacao brings it up.
    PnlImportacao->setVisible(false);
    return PnlImportacao;
}

void TfrmSaida::ligarPainelImportacao() {
    // The panel's buttons act on every refused scan, the last ones included.
    ligar(BtnCopiarImportacao, &QPushButton::clicked, [this] {
        tela_->listarRecusadas();
        QApplication::clipboard()->setText(MemoImportacao->toPlainText());
    });
    ligar(BtnSalvarImportacao, &QPushButton::clicked, [this] {
        tela_->listarRecusadas();
        salvarResumoImportacao();
    });
    ligar(BtnFecharImportacao, &QPushButton::clicked, [this] {
        tela_->listarRecusadas();
        PnlImportacao->setVisible(false);
        EdtCodigo->setFocus();
    });
}

void TfrmSaida::salvarResumoImportacao() {
    // The same memo serves two lists, and this flag picks the proposed name and the title. Refused
    // scans get the day in the name, taken from the platform's clock; an import's summary gets a
    // fixed name.
    const bool leituras = tela_->painelDeLeituras();
    plataforma::FiltroArquivo f{
        leituras ? QStringLiteral("leituras-recusadas-%1.txt").arg(ctx_.plataforma.agora().toString(QStringLiteral("yyyy-MM-dd")))
                 : QStringLiteral("importacao.txt"),
        SaveDialog1.filtro, SaveDialog1.pastaInicial,
        leituras ? QStringLiteral("Salvar leituras não contadas") : QStringLiteral("Salvar resumo da importação")};
    const QString caminho = ctx_.plataforma.salvarArquivo(f, this);
    if (caminho.isEmpty()) return;
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failure midway
    // leaves an existing file as it was.
    QSaveFile arquivo(caminho);
    // Windows-1252 and CR LF, as every text file the store's programs read.
    QString texto = MemoImportacao->toPlainText();
    texto.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QByteArray bytes;
    // One byte per character and two for the closing CR LF. The text "A\nB" has 4 characters after
    // the replacement, so 6 bytes are reserved and 6 written.
    bytes.reserve(texto.size() + 2);
    for (const QChar ch : texto) bytes.append(static_cast<char>(common::para1252(ch)));
    bytes.append("\r\n");
    // The tests run in this order and stop at the first failure: a short write never reaches
    // commit, so the target is not replaced. errorString is read while the file object still
    // exists.
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(bytes) != bytes.size() || !arquivo.commit())
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(caminho, arquivo.errorString()).toStdString());
}

void TfrmSaida::mostrarResumoImportacao(const ResumoImportacao& r) {
    // The order matters: waiting scans are listed while the panel is still theirs, setPlainText
    // then replaces the whole list, and painelTomado makes a later save use the summary's name and
    // title.
    tela_->listarRecusadas();
    MemoImportacao->setPlainText(r.texto());
    tela_->painelTomado();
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
    // Counted before the file is asked for: a database that cannot give the
    // products says so first, and the progress has its total.
    const int total = contarExportacao(ctx_.conexao, o);
    const QString caminho = ctx_.plataforma.salvarArquivo(SaveDialog1, this);
    if (caminho.isEmpty()) return;
    SaveDialog1.nomeInicial = caminho;
    // Written as it is read; a cancel keeps the file that was there.
    common::Progresso progresso(this, QStringLiteral("Gerar Texto"), QStringLiteral("Produto %1 de %2"), total, true);
    exportarArquivo(ctx_.conexao, o, caminho, total, [&progresso](int feitas, int esperadas) {
        progresso.setTotal(esperadas);
        return progresso.avancar(feitas);
    });
}

void TfrmSaida::gerarRecontagem(const std::vector<qint64>& produtos) {
    if (produtos.empty()) return;
    OpcoesExportacao o;
    o.produtos = produtos;
    o.semQuantidade = configuracao_.contagemCega;
    // As "Gerar Texto": a database that cannot give the products says so
    // before the file is asked for.
    const int total = contarExportacao(ctx_.conexao, o);
    const QString caminho = ctx_.plataforma.salvarArquivo(SaveDialog1, this);
    if (caminho.isEmpty()) return;
    SaveDialog1.nomeInicial = caminho;
    const int linhas = exportarArquivo(ctx_.conexao, o, caminho, total).value_or(0);
    ctx_.plataforma.informacao(linhas == 1 ? QStringLiteral("Arquivo de recontagem gravado com 1 produto.")
                                           : QStringLiteral("Arquivo de recontagem gravado com %1 produtos.").arg(linhas),
                               this);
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
                 {Botao::Ok, QStringLiteral("Automático")},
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
            QStringLiteral("Confirmação"), plataforma::TipoMensagem::Pergunta,
            {Botao::Sim, Botao::Nao, Botao::Ok, Botao::Cancelar}, Botao::Nao, 1);
    }
    if (chave != Botao::Sim && chave != Botao::Nao && chave != Botao::Ok) return;
    // The previous import's panel goes: what shows is this file's.
    PnlImportacao->hide();
    MemoImportacao->clear();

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
    resumo.automatico = chave == Botao::Ok;  // "Automático": by code, then by barcode
    QString erro;
    // The entry fields as the operator's keying would leave them line after
    // line. The screen catches up before anything is asked or shown, at each
    // repaint and at the end: laying a field's text out again for every line
    // would cost more than the lookups themselves.
    CamposEntrada campos = camposEntrada();
    AcaoEntrada ultima = AcaoEntrada::Nenhuma;
    bool atrasada = false;
    auto mostrar = [&] {
        if (atrasada) sincronizarEntrada(campos);
        atrasada = false;
    };
    ImportacaoContagem importacao(ctx_.conexao, *ajuste_, *procura_, ctx_.plataforma);
    importacao.dono = this;
    importacao.comprimentoQuantidade = EdtQtd->maxLength();
    importacao.mostrarCampos = [&](const CamposEntrada&) {
        atrasada = true;
        mostrar();
    };
    importacao.produtoNaoEncontrado = [this] { produtoNaoEncontrado(); };
    try {
        entrada_->formatoCasasDecimais(int(inteiroTela(configuracao_.casasQtd)));  // the quantities' pattern
        importacao.formatoQuantidade = entrada_->formatoQuantidade();
        const QByteArray bytes = ImportacaoContagem::lerArquivo(caminho);
        common::Progresso progresso(this, QStringLiteral("Importar Texto"), QStringLiteral("Linha %1 de %2"), 0, true);
        progresso.setAntesDePintar(mostrar);
        importacao.aoAvancar = [&](int numero, int total) {
            atrasada = true;
            progresso.setTotal(total);
            progresso.avancar(numero);
        };
        importacao.cancelado = [&] { return progresso.cancelado(); };
        common::SemEnterTab semEnter(ganchoEnter);
        importacao.importar(bytes, separador, resumo, campos, ultima);
    } catch (const FalhaLinha& e) {
        resumo.linhaErro = e.linha;
        erro = e.mensagem;
    } catch (const db::ErroBanco& e) {
        erro = e.mensagem();
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    atrasada = true;
    mostrar();
    if (ultima != AcaoEntrada::Nenhuma) aplicarEntrada(campos, ultima);
    if (!erro.isEmpty()) {
        if (resumo.linhaErro == 0 && resumo.lidas > 0) resumo.linhaErro = resumo.lidas;
        resumo.erro = erro;
        common::SemEnterTab semEnter(ganchoEnter);
        ctx_.plataforma.erro(erro, this, QStringLiteral("Erro"));
    }
    mostrarResumoImportacao(resumo);
}

}  // namespace brelmok::adjust
