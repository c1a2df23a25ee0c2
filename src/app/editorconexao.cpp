#include "editorconexao.h"

#include "cifra.h"
#include "db/erro.h"
#include "verificacaobanco.h"
#include "db/stringconexao.h"
#include "platform/guarda.h"
#include "platform/plataforma.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brelmok::app {

namespace {
const QString kProvider = QStringLiteral("Provider");
const QString kDataSource = QStringLiteral("Data Source");
const QString kCatalog = QStringLiteral("Initial Catalog");
const QString kUser = QStringLiteral("User ID");
const QString kPassword = QStringLiteral("Password");
const QString kDriver = QStringLiteral("Driver");
}  // namespace

// The order matters: the dialog selects the first entry when the seed names no provider.
QStringList provedoresConexao() {
    return {QStringLiteral("SQLOLEDB.1"), QStringLiteral("MSOLEDBSQL"), QStringLiteral("SQLNCLI11"),
            QStringLiteral("SQLite"), QStringLiteral("MSDASQL")};
}

// The whole name is compared, ignoring case and outer spaces: " sqlite " matches, "SQLite3" does
// not.
bool provedorSqlite(const QString& provedor) {
    return provedor.trimmed().compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
}

bool provedorOdbcGenerico(const QString& provedor) {
    // "MSDASQL.1" is the versioned spelling of the same provider.
    const QString p = provedor.trimmed();
    // The dot in the prefix keeps a longer name such as "MSDASQLX" from matching.
    return p.compare(QLatin1String("MSDASQL"), Qt::CaseInsensitive) == 0 ||
           p.startsWith(QLatin1String("MSDASQL."), Qt::CaseInsensitive);
}

CamposConexao lerCamposConexao(const QString& stringConexao) {
    const db::StringConexao s(stringConexao);
    // The values are matched to CamposConexao by position. All six members are QString, so the
    // compiler would not notice two of them swapped.
    return {s.valor(kProvider), s.valor(kDataSource), s.valor(kCatalog),
            s.valor(kUser),     s.valor(kPassword),   s.valor(kDriver)};
}

QString comporStringConexao(const QString& semente, const CamposConexao& campos) {
    db::StringConexao s(semente);
    auto escrever = [&s](const QString& chave, const QString& valor) {
        // A key the seed already has is overwritten even with an empty value, otherwise a field
        // cleared by the user would keep its old content. With the seed "Provider=SQLite;User
        // ID=ana" and both user and catalogue empty, User ID is blanked and Initial Catalog is not
        // added.
        if (!valor.isEmpty() || s.contem(chave)) s.definir(chave, valor);
    };
    escrever(kProvider, campos.provedor.trimmed());
    escrever(kDataSource, campos.fonteDados);
    escrever(kCatalog, campos.catalogo);
    escrever(kUser, campos.usuario);
    escrever(kPassword, campos.senha);
    // With another provider the driver field is ignored, and a Driver key in the seed stays as it
    // was.
    if (provedorOdbcGenerico(campos.provedor)) escrever(kDriver, campos.driver);
    return s.texto();
}

QString avisoCaracteresConexao(const QString& semente, const CamposConexao& campos) {
    // Naming a password's characters would show part of it.
    if (!caracteresNaoCifraveis(campos.senha).isEmpty()) return QString::fromUtf8(kMsgSenhaNaoGravavel);
    CamposConexao semSenha = campos;
    semSenha.senha.clear();
    // The seed may carry a password of its own. Composing with an empty one blanks the seed's
    // Password key, so its characters cannot reach the list built below.
    db::StringConexao s(comporStringConexao(semente, semSenha));
    // A password held under this other key has no field to overwrite it, so it is blanked
    // separately.
    if (s.contem(QStringLiteral("Pwd"))) s.definir(QStringLiteral("Pwd"), QString());
    const QString fora = caracteresNaoCifraveis(s.texto());
    if (fora.isEmpty()) return {};
    QStringList lista;
    for (qsizetype i = 0; i < fora.size();) {
        // A character outside the basic plane takes two QChars and must stay whole in the list:
        // U+1F600 is D83D DE00, so n is 2. A high surrogate at the very end counts as 1, which
        // keeps the step inside the string.
        const qsizetype n = fora.at(i).isHighSurrogate() && i + 1 < fora.size() ? 2 : 1;
        lista << fora.mid(i, n);
        i += n;
    }
    return QString::fromUtf8(kMsgCaracteresNaoGravaveis) + lista.join(QLatin1Char(' '));
}

TFrmEditorConexao::TFrmEditorConexao(plataforma::Plataforma& plataforma, const QString& semente, QWidget* parent)
    : QDialog(parent), plataforma_(plataforma), semente_(semente) {
    setObjectName(QStringLiteral("FrmEditorConexao"));
    setWindowTitle(QStringLiteral("Propriedades da conexão"));
    setMinimumWidth(460);  // room for a server\instance or a file path

    auto criarEdit = [this](const char* nome) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(nome));
        return e;
    };
    CbxProvedor = new QComboBox(this);
    CbxProvedor->setObjectName(QStringLiteral("CbxProvedor"));
    LblFonteDados = new QLabel(this);
    LblFonteDados->setObjectName(QStringLiteral("LblFonteDados"));
    EdtFonteDados = criarEdit("EdtFonteDados");
    BtnProcurar = new QPushButton(QStringLiteral("..."), this);
    BtnProcurar->setObjectName(QStringLiteral("BtnProcurar"));
    EdtCatalogo = criarEdit("EdtCatalogo");
    EdtUsuario = criarEdit("EdtUsuario");
    EdtSenha = criarEdit("EdtSenha");
    EdtSenha->setEchoMode(QLineEdit::Password);
    LblDriver = new QLabel(QStringLiteral("Driver ODBC:"), this);
    LblDriver->setObjectName(QStringLiteral("LblDriver"));
    EdtDriver = criarEdit("EdtDriver");
    BtnVerificar = new QPushButton(QStringLiteral("Verificar banco"), this);
    BtnVerificar->setObjectName(QStringLiteral("BtnVerificar"));
    BtnVerificar->setAutoDefault(false);
    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));

    auto* linhaFonte = new QHBoxLayout;
    linhaFonte->addWidget(EdtFonteDados);
    linhaFonte->addWidget(BtnProcurar);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Provedor:"), CbxProvedor);
    form->addRow(LblFonteDados, linhaFonte);
    form->addRow(QStringLiteral("Banco de dados:"), EdtCatalogo);
    form->addRow(QStringLiteral("Usuário:"), EdtUsuario);
    form->addRow(QStringLiteral("Senha:"), EdtSenha);
    form->addRow(LblDriver, EdtDriver);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(BtnVerificar);
    botoes->addStretch();
    botoes->addWidget(BtnOk);
    botoes->addWidget(BtnCancelar);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(form);
    raiz->addLayout(botoes);

    const CamposConexao c = lerCamposConexao(semente);
    CbxProvedor->addItems(provedoresConexao());
    // A provider outside the list (an older client's) is kept selectable.
    int i = CbxProvedor->findText(c.provedor.trimmed(), Qt::MatchFixedString);
    if (i < 0 && !c.provedor.trimmed().isEmpty()) {
        CbxProvedor->addItem(c.provedor.trimmed());
        i = CbxProvedor->count() - 1;
    }
    CbxProvedor->setCurrentIndex(i < 0 ? 0 : i);
    EdtFonteDados->setText(c.fonteDados);
    EdtCatalogo->setText(c.catalogo);
    EdtUsuario->setText(c.usuario);
    EdtSenha->setText(c.senha);
    EdtDriver->setText(c.driver);

    plataforma::conectar(CbxProvedor, &QComboBox::currentIndexChanged, this, plataforma_, this, [this] { CbxProvedorChange(); });
    plataforma::conectar(BtnProcurar, &QPushButton::clicked, this, plataforma_, this, [this] { BtnProcurarClick(); });
    plataforma::conectar(BtnVerificar, &QPushButton::clicked, this, plataforma_, this, [this] { BtnVerificarClick(); });
    plataforma::conectar(BtnOk, &QPushButton::clicked, this, plataforma_, this, [this] { BtnOkClick(); });
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    CbxProvedorChange();
}

void TFrmEditorConexao::CbxProvedorChange() {
    const QString p = CbxProvedor->currentText();
    const bool sqlite = provedorSqlite(p);
    const bool odbc = provedorOdbcGenerico(p);
    LblFonteDados->setText(sqlite ? QStringLiteral("Arquivo:") : QStringLiteral("Servidor:"));
    BtnProcurar->setVisible(sqlite);
    // Disabled fields keep their text: switching to SQLite and back loses nothing, and campos()
    // goes on returning what they hold.
    EdtCatalogo->setEnabled(!sqlite);
    EdtUsuario->setEnabled(!sqlite);
    EdtSenha->setEnabled(!sqlite);
    LblDriver->setVisible(odbc);
    EdtDriver->setVisible(odbc);
}

void TFrmEditorConexao::BtnProcurarClick() {
    plataforma::FiltroArquivo f;
    f.titulo = QStringLiteral("Banco de dados SQLite");
    f.nomeInicial = EdtFonteDados->text();
    f.filtro = QStringLiteral("Banco SQLite (*.db *.sqlite *.sqlite3);;Todos os arquivos (*)");
    const QString arquivo = plataforma_.abrirArquivo(f, this);
    // An empty result leaves the path already typed in place.
    if (!arquivo.isEmpty()) EdtFonteDados->setText(arquivo);
}

void TFrmEditorConexao::BtnOkClick() {
    // Accepting would store a string that comes back changed and fails every
    // later start.
    const QString aviso = avisoCaracteresConexao(semente_, campos());
    if (aviso.isEmpty()) {
        accept();
        return;
    }
    plataforma_.aviso(aviso, this);
    // Focus goes to the first enabled field with a character that cannot be stored. The warning
    // covers the whole composed string, so the cause may be a seed key without a field; then no
    // field matches and no focus is set.
    for (QLineEdit* e : {EdtFonteDados, EdtCatalogo, EdtUsuario, EdtSenha, EdtDriver}) {
        if (e->isEnabled() && !caracteresNaoCifraveis(e->text()).isEmpty()) {
            e->setFocus();
            break;
        }
    }
}

void TFrmEditorConexao::BtnVerificarClick() {
    Verificacao v;
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const auto cursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
        db::Conexao c(opcoes_);
        try {
            c.setStringConexao(stringConexao());
            c.abrir();
            v = verificarBanco(c);
        } catch (const std::exception& e) {
            const auto* b = dynamic_cast<const db::ErroBanco*>(&e);
            v.itens.push_back({ItemVerificacao::Situacao::Falha,
                               QStringLiteral("Não foi possível conectar ao banco de dados: %1")
                                   .arg(c.limparSegredos(b ? b->mensagem() : QString::fromUtf8(e.what())))});
        }
    }
    const QString titulo = QStringLiteral("Verificação do banco de dados");
    if (v.podeTrabalhar())
        plataforma_.informacao(v.texto(), this, titulo);
    else
        plataforma_.aviso(v.texto(), this, titulo);
}

CamposConexao TFrmEditorConexao::campos() const {
    return {CbxProvedor->currentText(), EdtFonteDados->text(), EdtCatalogo->text(),
            EdtUsuario->text(),         EdtSenha->text(),      EdtDriver->text()};
}

QString TFrmEditorConexao::stringConexao() const { return comporStringConexao(semente_, campos()); }

QString EditorConexaoDialogo::editar(const QString& semente, QWidget* dono) {
    TFrmEditorConexao dialogo(plataforma_, semente, dono);
    dialogo.setOpcoes(opcoes);
    return dialogo.exec() == QDialog::Accepted ? dialogo.stringConexao() : semente;
}

}  // namespace brelmok::app
