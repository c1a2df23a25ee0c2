/*
 * Asks for user and password, checks them in the database and hands the accepted user to the main
 * window through JanelaLogin. Enter in the password field leads to ValidaLogin, which loads the
 * permissions, does the database work that goes with a login, closes the dialog and then passes
 * the credentials on. Attempts are counted in the main window's vqtd(); a refusal at the limit
 * closes the dialog and runs aoTerminar_. Esc, "Sair" and the window's close request do not close
 * it: they become the main window's closing question, and encerrando_ marks the closings that are
 * real.
 */
#include "pedesenh.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QValidator>

#include "aparencia.h"
#include "common/contexto.h"
#include "common/filtroenter.h"
#include "common/funcoespadrao.h"
#include "common/tabelapermissoes.h"
#include "db/consulta.h"
#include "db/erro.h"
#include "frmalterasenha.h"
#include "janelalogin.h"
#include "platform/guarda.h"
#include "platform/plataforma.h"
#include "regrasacesso.h"

namespace brelmok::access {

namespace {

constexpr int kLargura = 622;
constexpr int kAltura = 363;
// The field column, centred.
constexpr int kCampoX = 156;
constexpr int kCampoLargura = 310;
// Leaves 26 pixels on each side of the fields: x from 130 to 492, y from 108 to 284, which also
// takes in the "Alterar Senha" link ending at y 272.
const QRect kPainel(kCampoX - 26, 108, kCampoLargura + 52, 176);

// Typed and pasted text in capitals, as the user names are stored.
class Maiusculas : public QValidator {
public:
    using QValidator::QValidator;
    // A validator may rewrite the text it is given, and the line edit takes over the result.
    // Nothing is refused, so a name missing from the list can still be typed.
    State validate(QString& texto, int&) const override {
        texto = texto.toUpper();
        return Acceptable;
    }
};

// "dd/MM/yyyy" and the long time; a moment without a time (the 01/01/1999 of a
// missing file) shows the date alone.
QString textoData(const QDateTime& momento) {
    const QString dia = momento.date().toString(QStringLiteral("dd/MM/yyyy"));
    // The test looks at the time alone, so a file saved exactly at midnight shows just its date
    // too.
    if (momento.time() == QTime(0, 0)) return dia;
    return dia + QLatin1Char(' ') + momento.time().toString(QStringLiteral("HH:mm:ss"));
}

QString textoErro(const std::exception& e) {
    if (auto* b = dynamic_cast<const db::ErroBanco*>(&e)) return b->mensagem();
    return QString::fromUtf8(e.what());
}

}  // namespace

// ------------------------------------------------------------ RotuloLink

RotuloLink::RotuloLink(const QString& texto, QWidget* parent) : QLabel(texto, parent) { setCursor(Qt::PointingHandCursor); }

void RotuloLink::setBrilho(bool b) {
    // A repeated state changes nothing, so the effect is not rebuilt.
    if (b == brilho_) return;
    brilho_ = b;
    if (b) {
        auto* brilho = new QGraphicsDropShadowEffect(this);
        brilho->setColor(QColor(255, 252, 215));
        brilho->setBlurRadius(14);
        // With no offset the blurred shadow lies evenly around the letters and looks like a glow.
        brilho->setOffset(0, 0);
        setGraphicsEffect(brilho);  // takes ownership
    } else {
        // Qt deletes the installed effect here, which is why a new one is made each time the glow
        // comes on.
        setGraphicsEffect(nullptr);
    }
}

void RotuloLink::enterEvent(QEnterEvent* e) {
    setBrilho(true);
    QLabel::enterEvent(e);
}

void RotuloLink::leaveEvent(QEvent* e) {
    setBrilho(false);
    QLabel::leaveEvent(e);
}

void RotuloLink::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    // The label goes on receiving the mouse while the button is held, so the release may lie
    // outside it. Sliding off before letting go therefore cancels the click, as on a button.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicado();
}

// ------------------------------------------------------------ TFrmPedeSenha

TFrmPedeSenha::TFrmPedeSenha(common::Contexto& contexto, JanelaLogin& principal)
    // No parent: the main window is disabled while the dialog is up, and a
    // disabled parent would disable its dialog too.
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      ctx_(contexto),
      principal_(principal),
      estacao_(common::ConfiguracaoEstacao::ler(contexto.pastaPrograma)) {
    // Run by ValidaLogin when the attempts are used up; it ends the application's event loop with
    // code 0.
    aoTerminar_ = [] {
        // Queued, so that it also ends a main loop that has not started yet.
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    };
    // The order matters: FormCreate needs the widgets and ends by emptying the user's text, so the
    // main window's user has to be set after it.
    montarTela();
    FormCreate();
    setUsuario(principal.usuarioAtual());
}

TFrmPedeSenha::~TFrmPedeSenha() = default;

void TFrmPedeSenha::montarTela() {
    setObjectName(QStringLiteral("FrmPedeSenha"));
    setWindowTitle(QStringLiteral("Tavo"));
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(kLargura, kAltura);

    Label6 = new QLabel(QStringLiteral("Brelmok"), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    estiloRotulo(Label6, 46);
    Label6->setAlignment(Qt::AlignCenter);
    Label6->setGeometry(0, 26, kLargura, 62);

    Label1 = new QLabel(QStringLiteral("Usuário:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    estiloRotulo(Label1, 15);
    Label1->setGeometry(kCampoX, 120, kCampoLargura, 20);

    editUsuario = new QComboBox(this);
    editUsuario->setObjectName(QStringLiteral("editUsuario"));
    editUsuario->setEditable(true);
    editUsuario->setInsertPolicy(QComboBox::NoInsert);
    // Has to follow setEditable: a combo box without a line edit ignores a validator. The box is
    // the validator's parent and deletes it.
    editUsuario->setValidator(new Maiusculas(editUsuario));
    editUsuario->setMaxVisibleItems(12);
    {
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(15);
        f.setBold(true);
        editUsuario->setFont(f);
    }
    editUsuario->setGeometry(kCampoX, 142, kCampoLargura, 30);
    Label1->setBuddy(editUsuario);

    Label2 = new QLabel(QStringLiteral("Senha:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    estiloRotulo(Label2, 15);
    Label2->setGeometry(kCampoX, 184, kCampoLargura, 20);

    EditSenha = new QLineEdit(this);
    EditSenha->setObjectName(QStringLiteral("EditSenha"));
    EditSenha->setMaxLength(15);
    EditSenha->setEchoMode(QLineEdit::Password);
    EditSenha->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"
    EditSenha->setToolTip(QStringLiteral("Digite a senha de acesso e tecle Enter"));
    {
        QFont f(QStringLiteral("Courier New"));
        f.setStyleHint(QFont::TypeWriter);
        f.setBold(true);
        f.setPixelSize(16);
        EditSenha->setFont(f);
    }
    EditSenha->setGeometry(kCampoX, 206, kCampoLargura, 30);
    // The filter sees Enter before the line edit does, and starts the login from there.
    EditSenha->installEventFilter(this);
    Label2->setBuddy(EditSenha);

    LblAlterar = new RotuloLink(QStringLiteral("Alterar Senha"), this);
    LblAlterar->setObjectName(QStringLiteral("LblAlterar"));
    estiloRotulo(LblAlterar, 14, QStringLiteral("yellow"));
    {
        // Done after estiloRotulo, which replaces the whole font and would drop the underline.
        QFont f = LblAlterar->font();
        f.setUnderline(true);
        LblAlterar->setFont(f);
    }
    LblAlterar->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LblAlterar->adjustSize();
    // The width is measured once the font is final. The label starts at 466 minus its width minus
    // 4 and is 4 wider than measured, so it ends at 466, the right edge of the fields.
    LblAlterar->setGeometry(kCampoX + kCampoLargura - LblAlterar->width() - 4, 248, LblAlterar->width() + 4, 24);
    plataforma::conectar(LblAlterar, &RotuloLink::clicado, this, ctx_.plataforma, this, [this] { LblAlterarClick(); });

    Label3 = new QLabel(QStringLiteral("Pressione ESC para Sair."), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    estiloRotulo(Label3, 13);
    Label3->setGeometry(18, kAltura - 34, 280, 20);

    LblData = new QLabel(this);
    LblData->setObjectName(QStringLiteral("LblData"));
    estiloRotulo(LblData, 13);
    LblData->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LblData->setGeometry(kLargura - 18 - 280, kAltura - 34, 280, 20);

    Cancelar1 = criarMenuSair(this, PopupMenu1);
    plataforma::conectar(Cancelar1, &QAction::triggered, this, ctx_.plataforma, this, [this] { Cancelar1Click(); });

    // The password first, then the user (the focus still starts on the user).
    setTabOrder(EditSenha, editUsuario);
}

void TFrmPedeSenha::FormCreate() {
    db::Consulta q(ctx_.conexao);
    q.setSql(QString::fromLatin1(sql::kListaUsuarios));
    common::PreencheLista(q, editUsuario);
    // The validator works on the edited text, not on the list, so the entries are put in capitals
    // here.
    for (int i = 0; i < editUsuario->count(); ++i) editUsuario->setItemText(i, editUsuario->itemText(i).toUpper());
    // Filling the box selects its first entry; both lines are needed to start with no user
    // proposed.
    editUsuario->setCurrentIndex(-1);
    editUsuario->setEditText(QString());

    LblData->setText(textoData(common::DataArquivo(ctx_.plataforma.caminhoExecutavel())));
}

void TFrmPedeSenha::setUsuario(const QString& usuario) { editUsuario->setEditText(usuario.toUpper()); }

// Called by the change-password dialog's signal while that dialog is still open. The focus set
// here is the one the operator finds on coming back.
void TFrmPedeSenha::senhaAlterada(const QString& usuario) {
    setUsuario(usuario);
    EditSenha->setFocus();
}

void TFrmPedeSenha::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only the first show goes on. If the dialog were hidden and shown again, running FormActivate
    // once more would set the attempt counter back to zero.
    if (ativado_) return;
    ativado_ = true;
    if (QScreen* tela = screen()) {
        QRect r = frameGeometry();
        r.moveCenter(tela->availableGeometry().center());
        move(r.topLeft());
    }
    plataforma::tratarEvento(ctx_.plataforma, this, [this] { FormActivate(); });
}

// Run once, when the dialog first appears; a return from the change-password
// dialog keeps the focus that dialog gave.
void TFrmPedeSenha::FormActivate() {
    // The main window stays disabled behind the login until ValidaLogin enables it.
    principal_.setJanelaHabilitada(false);
    principal_.vqtd() = 0;
    editUsuario->setFocus();
    editUsuario->lineEdit()->selectAll();
}

void TFrmPedeSenha::paintEvent(QPaintEvent*) {
    QPainter p(this);
    desenharFundoLogin(p, size(), kPainel);
}

bool TFrmPedeSenha::eventFilter(QObject* o, QEvent* e) {
    if (o == EditSenha && e->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(e)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            plataforma::tratarEvento(ctx_.plataforma, this, [this] { EditSenhaKeyPress(); });
            // Ends the event here, so that the dialog does not handle the same Enter as well.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// The user is asked for before the password, and an empty field does not count as an attempt: the
// counter goes up in ValidaLogin, which is reached only with both filled in.
void TFrmPedeSenha::EditSenhaKeyPress() {
    if (editUsuario->currentText().isEmpty()) {
        {
            common::SemEnterTab semEnter(principal_.ganchoEnter());
            ctx_.plataforma.aviso(QStringLiteral("Selecione o usuário!"), this);
        }
        editUsuario->setFocus();
    } else if (EditSenha->text().isEmpty()) {
        {
            common::SemEnterTab semEnter(principal_.ganchoEnter());
            ctx_.plataforma.aviso(QStringLiteral("Digite a senha!"), this);
        }
        EditSenha->setFocus();
    } else {
        ValidaLogin();
    }
}

void TFrmPedeSenha::ValidaLogin() {
    if (verificando_) return;  // an Enter delivered while the check runs
    // What the hand-over needs once the dialog is done with: the main window
    // may replace this dialog from inside EdtSenhaExit.
    JanelaLogin& principal = principal_;
    plataforma::Plataforma& plataforma = ctx_.plataforma;
    const QString usuario = editUsuario->currentText();
    QString senha;
    bool entregar = false;

    // Stays set through processEvents and the message boxes, during which events are still
    // delivered. Both ways out below reset it; a path that did not would make each later Enter do
    // nothing.
    verificando_ = true;
    {
        // Emptied before the check, so that a refused login does not leave an earlier user's
        // permissions in place.
        ctx_.permissoes.limpar();
        // Let the dialog repaint; the operator's keys wait for the answer.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Counted before the answer is known, so an attempt that ends in a database error is
        // counted too.
        ++principal_.vqtd();

        senha = EditSenha->text();
        QString codificada = common::CodificaSenha(senha, QStringLiteral("C"), estacao_.baseSenha);
        try {
            if (!credenciaisConferem(ctx_.conexao, usuario, codificada)) {
                // Both texts are dealt with before the box opens, since it may stay up for a long
                // time.
                apagarTexto(codificada);
                apagarTexto(senha);
                // The counter already includes this attempt. If the limit were 3, the refusals at
                // 1 and 2 would let the operator try again and the one at 3 would end the login.
                if (principal_.vqtd() < kLimiteTentativas) {
                    {
                        common::SemEnterTab semEnter(principal_.ganchoEnter());
                        plataforma.informacao(QStringLiteral("Acesso Negado!"), this);
                    }
                    EditSenha->setFocus();
                    EditSenha->selectAll();
                } else {
                    {
                        common::SemEnterTab semEnter(principal_.ganchoEnter());
                        plataforma.erro(QStringLiteral("Você expirou a quantidade de tentativas!"), this);
                    }
                    // This path returns early and skips the reset after the block, so it does its
                    // own, before the dialog closes.
                    verificando_ = false;
                    encerrar(QDialog::Rejected);
                    if (aoTerminar_) aoTerminar_();
                    return;
                }
            } else {
                carregarPermissoes(ctx_.conexao, usuario, codificada, ctx_.permissoes);
                // Correct credentials are not enough: permission 611 must also answer "S". Any
                // other answer leaves entregar false, and the dialog stays open.
                if (ctx_.permissoes.VerificaPermissao(QStringLiteral("611"), QStringLiteral("N"), plataforma, this) ==
                    QLatin1String("S")) {
                    // The day comes from the database server, not from the station's clock. It is
                    // trimmed because fromString wants the text to fit the pattern exactly.
                    const QDate hoje =
                        QDate::fromString(common::RetornaDataServidor(ctx_.conexao).trimmed(), QStringLiteral("dd/MM/yyyy"));
                    common::AtualizaPromocoes(ctx_.conexao, hoje);
                    // A disabled window cannot take the focus, so the main window is enabled
                    // before this dialog closes.
                    principal_.setJanelaHabilitada(true);
                    provisionarOpcao621(ctx_.conexao, ctx_.permissoes, usuario, codificada,
                                        estacao_.computadorExcluido(common::NomeComputador(plataforma)));
                    principal_.UltimoLancamento();
                    // Set last: an exception in one of the steps above skips it, and the hand-over
                    // below does not take place.
                    entregar = true;
                }
            }
        } catch (const std::exception& e) {
            plataforma.relatarErro(textoErro(e), this);
        }
        // Reached after success, refusal and error alike; the early return above has already done
        // it.
        apagarTexto(codificada);
    }
    verificando_ = false;
    if (!entregar) {
        apagarTexto(senha);
        return;
    }

    // The dialog closes, then the main window takes the user over. Nothing of
    // this object is used from here on.
    EditSenha->clear();
    encerrar(QDialog::Accepted);
    // The Enter that logged in must not also move the main window's focus: a
    // hook switched off while an Enter is handled drops its Tab.
    { common::SemEnterTab semEnter(principal.ganchoEnter()); }
    try {
        // The order is fixed: EdtSenhaExit confirms the operator from the fields that
        // setCredenciais fills. The local password is dropped between the two, as nothing after
        // needs it.
        principal.setCredenciais(usuario, senha);
        apagarTexto(senha);
        principal.EdtSenhaExit();
        principal.setLogin(usuario.toUpper());
    } catch (const std::exception& e) {
        apagarTexto(senha);
        // The box belongs to the main window, because the login dialog is closed by now.
        plataforma.relatarErro(textoErro(e), principal.janela());
    }
}

void TFrmPedeSenha::encerrar(int resultado) {
    // Set before done(), so that a close event caused by this closing passes through closeEvent
    // instead of raising the closing question.
    encerrando_ = true;
    done(resultado);
}

void TFrmPedeSenha::LblAlterarClick() {
    try {
        // The constructor reads the user list from the database and may throw, so it stands inside
        // the try. The dialog is a local object: exec() returns once it has closed, and it is
        // destroyed at the end of the block.
        TFormAlteraSenha troca(ctx_, this, principal_.ganchoEnter());
        connect(&troca, &TFormAlteraSenha::senhaGravada, this, &TFrmPedeSenha::senhaAlterada);
        troca.exec();
    } catch (const std::exception& e) {
        ctx_.plataforma.relatarErro(textoErro(e), this);
    }
}

// Asks and does not close; what follows is up to the main window.
void TFrmPedeSenha::Cancelar1Click() { principal_.solicitarFechamento(); }

// QDialog calls this for Esc. The base version is left out on purpose of the rule above: it would
// hide the login without asking the main window.
void TFrmPedeSenha::reject() { Cancelar1Click(); }

void TFrmPedeSenha::closeEvent(QCloseEvent* e) {
    if (encerrando_) {
        QDialog::closeEvent(e);
        return;
    }
    // Refused first, so the dialog stays up while the main window asks its question.
    e->ignore();
    plataforma::tratarEvento(ctx_.plataforma, this, [this] { Cancelar1Click(); });
}

}  // namespace brelmok::access
