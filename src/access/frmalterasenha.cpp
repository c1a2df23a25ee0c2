/*
 * Runs the change of password: the constructor lays out the dialog and fills the user list, typing
 * in the new-password field rates it at once, and the save button checks and writes.
 * BtnMdImprimirClick goes from empty fields to the confirmation, then to the current password in
 * the database, and stops at the first refusal with the dialog still open. Once the write has been
 * tried, the dialog closes whatever the result. The entries are encoded with baseSenha_, read from
 * the station's configuration at construction, before they are compared or sent to the database.
 */
#include "frmalterasenha.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>

#include "aparencia.h"
#include "common/configuracaoestacao.h"
#include "common/contexto.h"
#include "common/filtroenter.h"
#include "common/funcoespadrao.h"
#include "db/consulta.h"
#include "db/erro.h"
#include "platform/guarda.h"
#include "platform/plataforma.h"
#include "regrasacesso.h"

namespace brelmok::access {

namespace {

constexpr int kLargura = 420;
constexpr int kAltura = 340;
constexpr int kRotuloX = 36;
constexpr int kCampoX = 190;
constexpr int kCampoLargura = 194;
constexpr int kLinha0 = 78;
constexpr int kPasso = 42;
const QSize kSlot(60, 16);

// The cast works on a pointer, so another kind of exception gives null instead of throwing, and
// its what() text is read as UTF-8.
QString textoErro(const std::exception& e) {
    if (auto* b = dynamic_cast<const db::ErroBanco*>(&e)) return b->mensagem();
    return QString::fromUtf8(e.what());
}

// Shared by the three password fields, so that they keep the same length limit and look. The name
// is read as Latin-1 but the hint as UTF-8, because the hints carry accents.
QLineEdit* campoSenha(QWidget* pai, const char* nome, const char* dica) {
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setMaxLength(6);
    e->setEchoMode(QLineEdit::Password);
    e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"
    e->setToolTip(QString::fromUtf8(dica));
    QFont f(QStringLiteral("Courier New"));  // as the login's password field
    f.setStyleHint(QFont::TypeWriter);
    f.setBold(true);
    f.setPixelSize(16);
    e->setFont(f);
    return e;
}

QLabel* rotulo(QWidget* pai, const char* nome, const QString& texto, int tamanho) {
    auto* l = new QLabel(texto, pai);
    l->setObjectName(QString::fromLatin1(nome));
    estiloRotulo(l, tamanho);
    return l;
}

}  // namespace

TFormAlteraSenha::TFormAlteraSenha(common::Contexto& contexto, QWidget* parent, common::GanchoEnter* gancho)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      ctx_(contexto),
      gancho_(gancho),
      baseSenha_(common::ConfiguracaoEstacao::ler(contexto.pastaPrograma).baseSenha) {
    // The widgets must exist before FormCreate fills CbxFun.
    montarTela();
    FormCreate();
}

TFormAlteraSenha::~TFormAlteraSenha() = default;

void TFormAlteraSenha::montarTela() {
    setObjectName(QStringLiteral("FormAlteraSenha"));
    setWindowTitle(QStringLiteral("Alterar Senha"));
    setModal(true);
    setFixedSize(kLargura, kAltura);
    // Rounded corners without a compositor: the window itself is cut to the frame.
    QPainterPath moldura;
    moldura.addRoundedRect(QRectF(0, 0, kLargura, kAltura), 14, 14);
    // A region holds whole pixels, so the curve is turned into a polygon and rounded. The mask is
    // computed once and relies on the fixed size set above; a resizable window would need it again
    // at each resize.
    setMask(QRegion(moldura.toFillPolygon().toPolygon()));

    Label6 = rotulo(this, "Label6", QStringLiteral("Troca de Senha"), 26);
    Label6->setAlignment(Qt::AlignCenter);
    Label6->setGeometry(0, 20, kLargura, 38);

    QFont fonteCampo(QStringLiteral("Arial"));
    fonteCampo.setPixelSize(14);
    fonteCampo.setBold(true);

    // Row tops: 78, 120, 162 and 204 for the four fields, then 246, from which the strength bar
    // and the button are placed.
    auto linha = [](int i) { return kLinha0 + i * kPasso; };
    Label1 = rotulo(this, "Label1", QStringLiteral("Usuário"), 15);
    Label1->setGeometry(kRotuloX, linha(0), kCampoX - kRotuloX - 8, 28);
    CbxFun = new QComboBox(this);
    CbxFun->setObjectName(QStringLiteral("CbxFun"));
    CbxFun->setEditable(true);
    // Without this, Enter in the editable box would add the typed text to the list of users.
    CbxFun->setInsertPolicy(QComboBox::NoInsert);
    CbxFun->setFont(fonteCampo);
    CbxFun->setGeometry(kCampoX, linha(0), kCampoLargura, 28);
    Label1->setBuddy(CbxFun);

    Label2 = rotulo(this, "Label2", QStringLiteral("Senha Atual"), 15);
    Label2->setGeometry(kRotuloX, linha(1), kCampoX - kRotuloX - 8, 28);
    EdtAtual = campoSenha(this, "EdtAtual", "Digite a senha atual a ser alterada");
    EdtAtual->setGeometry(kCampoX, linha(1), kCampoLargura, 28);
    Label2->setBuddy(EdtAtual);

    Label3 = rotulo(this, "Label3", QStringLiteral("Nova Senha"), 15);
    Label3->setGeometry(kRotuloX, linha(2), kCampoX - kRotuloX - 8, 28);
    EdtNova = campoSenha(this, "EdtNova", "Para uma maior segurança, mesclar letras e números.");
    EdtNova->setGeometry(kCampoX, linha(2), kCampoLargura, 28);
    Label3->setBuddy(EdtNova);
    // textChanged also fires for changes made by code, so the clear() after a save rates the field
    // again as empty.
    plataforma::conectar(EdtNova, &QLineEdit::textChanged, this, ctx_.plataforma, this,
                         [this](const QString& t) { AvaliaSenha(t); });

    Label4 = rotulo(this, "Label4", QStringLiteral("Confirmar Senha"), 15);
    Label4->setGeometry(kRotuloX, linha(3), kCampoX - kRotuloX - 8, 28);
    EdtConfirma = campoSenha(this, "EdtConfirma", "Confirme a nova senha");
    EdtConfirma->setGeometry(kCampoX, linha(3), kCampoLargura, 28);
    Label4->setBuddy(EdtConfirma);

    // The pictures of the bar, kept hidden; the slots show copies.
    auto imagem = [this](const char* nome, const QColor& cor, const QString& palavra) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(nome));
        l->setPixmap(pixmapForca(cor, palavra, kSlot));
        l->hide();
        return l;
    };
    imgBaixa = imagem("imgBaixa", QColor(0xd9, 0x3b, 0x3b), QStringLiteral("Fraca"));
    imgNormal = imagem("imgNormal", QColor(0xe6, 0x9b, 0x1e), QStringLiteral("Média"));
    imgAlta = imagem("imgAlta", QColor(0x2e, 0xa0, 0x4f), QStringLiteral("Forte"));
    // Must be made before the slots below, which start with a copy of this blank picture.
    imgTransparente = imagem("imgTransparente", Qt::transparent, QString());

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setStyleSheet(QStringLiteral(
        "#Panel2 { background: rgba(0, 0, 0, 70); border: 1px solid rgba(255, 255, 255, 70); border-radius: 5px; }"));
    // Space around the three slots: (194 - 180) / 4 gives 3 in whole numbers, so they start at x
    // 3, 66 and 129, and the last ends at 189 of 194.
    const int folga = (kCampoLargura - 3 * kSlot.width()) / 4;
    Panel2->setGeometry(kCampoX, linha(4) - 4, kCampoLargura, kSlot.height() + 8);
    auto slot = [this, folga](const char* nome, int i) {
        auto* l = new QLabel(Panel2);
        l->setObjectName(QString::fromLatin1(nome));
        l->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        l->setGeometry(folga + i * (kSlot.width() + folga), 4, kSlot.width(), kSlot.height());
        l->setPixmap(imgTransparente->pixmap());
        return l;
    };
    Image2 = slot("Image2", 0);
    Image3 = slot("Image3", 1);
    Image4 = slot("Image4", 2);

    // Stays hidden; it only holds the word that AvaliaSenha writes.
    lblSenha = new QLabel(this);
    lblSenha->setObjectName(QStringLiteral("lblSenha"));
    lblSenha->hide();

    BtnMdImprimir = new QPushButton(QStringLiteral("&Salvar"), this);
    BtnMdImprimir->setObjectName(QStringLiteral("BtnMdImprimir"));
    // Enter in a field moves on (or does nothing); only Enter on the button saves.
    BtnMdImprimir->setAutoDefault(false);
    BtnMdImprimir->setDefault(false);
    BtnMdImprimir->setFont(fonteCampo);
    BtnMdImprimir->setCursor(Qt::PointingHandCursor);
    BtnMdImprimir->setGeometry(kCampoX + kCampoLargura - 110, linha(4) + 36, 110, 32);
    // With autoDefault off, a focused push button no longer clicks on Enter by itself, so
    // eventFilter does it.
    BtnMdImprimir->installEventFilter(this);
    plataforma::conectar(BtnMdImprimir, &QPushButton::clicked, this, ctx_.plataforma, this, [this] { BtnMdImprimirClick(); });

    Label5 = rotulo(this, "Label5", QStringLiteral("Pressione ESC para Sair."), 13);
    Label5->setGeometry(kRotuloX, kAltura - 34, 220, 20);

    Cancelar1 = criarMenuSair(this, PopupMenu1);
    plataforma::conectar(Cancelar1, &QAction::triggered, this, ctx_.plataforma, this, [this] { Cancelar1Click(); });

    // Each call places the second widget right after the first, so the pairs must be given in the
    // order of the chain.
    setTabOrder(CbxFun, EdtAtual);
    setTabOrder(EdtAtual, EdtNova);
    setTabOrder(EdtNova, EdtConfirma);
    setTabOrder(EdtConfirma, BtnMdImprimir);
}

void TFormAlteraSenha::FormCreate() {
    db::Consulta AdoUsuario(ctx_.conexao);
    AdoUsuario.setSql(QString::fromLatin1(sql::kListaUsuarios));
    common::PreencheLista(AdoUsuario, CbxFun);
    // Filling an empty combo box selects its first entry. The selection is removed so that nobody
    // is proposed, and the first test in BtnMdImprimirClick then asks for a user.
    CbxFun->setCurrentIndex(-1);
    CbxFun->setEditText(QString());
}

void TFormAlteraSenha::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A show event can come again after the dialog was hidden; only the first one centres it and
    // sets the focus, so a later one does not undo a move.
    if (centrado_) return;
    centrado_ = true;
    if (QScreen* tela = screen()) {
        QRect r = frameGeometry();
        // The available area leaves out task bars, so the centre is that of the usable screen.
        r.moveCenter(tela->availableGeometry().center());
        move(r.topLeft());
    }
    CbxFun->setFocus();
}

void TFormAlteraSenha::paintEvent(QPaintEvent*) {
    QPainter p(this);
    desenharFundoTroca(p, size());
}

bool TFormAlteraSenha::eventFilter(QObject* o, QEvent* e) {
    if (o == BtnMdImprimir && e->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(e)->key();
        // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter. Returning
        // true ends the event here, so the button and the dialog do not handle it a second time.
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            BtnMdImprimir->click();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// At most one slot is lit: the first for Fraca, the second for Media, the third for Forte. Any
// other rating leaves all three blank. The pictures are copied from the hidden labels, and the
// word goes both to lblSenha and to the caller.
QString TFormAlteraSenha::AvaliaSenha(const QString& texto) {
    const ForcaSenha forca = avaliarForcaSenha(texto);
    const QPixmap vazio = imgTransparente->pixmap();
    Image2->setPixmap(forca == ForcaSenha::Fraca ? imgBaixa->pixmap() : vazio);
    Image3->setPixmap(forca == ForcaSenha::Media ? imgNormal->pixmap() : vazio);
    Image4->setPixmap(forca == ForcaSenha::Forte ? imgAlta->pixmap() : vazio);
    const QString palavra = palavraForca(forca);
    lblSenha->setText(palavra);
    return palavra;
}

void TFormAlteraSenha::recusar(const QString& texto, QWidget* foco) {
    {
        // The object lives for the inner block alone, so the hook is off just while the box is up.
        common::SemEnterTab semEnter(gancho_);
        ctx_.plataforma.aviso(texto, this, QStringLiteral("Atenção"));
    }
    // Set after the box has been answered, since the box takes the focus while it is open.
    foco->setFocus();
}

void TFormAlteraSenha::BtnMdImprimirClick() {
    // Trimming serves the test alone: a field of blanks counts as empty, while the passwords are
    // encoded below exactly as typed, blanks included.
    if (CbxFun->currentText().trimmed().isEmpty()) return recusar(QStringLiteral("Selecione um usuário!"), CbxFun);
    if (EdtAtual->text().trimmed().isEmpty()) return recusar(QStringLiteral("Digite a senha atual!"), EdtAtual);
    if (EdtNova->text().trimmed().isEmpty()) return recusar(QStringLiteral("Digite a nova senha!"), EdtNova);
    if (EdtConfirma->text().trimmed().isEmpty()) return recusar(QStringLiteral("Digite novamente a nova senha!"), EdtConfirma);

    const QString modo = QStringLiteral("C");
    // All three go through the same mode and base, so equal entries give equal codes and the codes
    // can be compared in place of the texts.
    QString atual = common::CodificaSenha(EdtAtual->text(), modo, baseSenha_);
    QString nova = common::CodificaSenha(EdtNova->text(), modo, baseSenha_);
    QString confirma = common::CodificaSenha(EdtConfirma->text(), modo, baseSenha_);
    // Each way out below must call this before leaving or showing a box, so that the encoded texts
    // do not outlive their use. The lambda works on the variables by reference, so a second call
    // would do no harm to the flow.
    auto apagar = [&] {
        apagarTexto(atual);
        apagarTexto(nova);
        apagarTexto(confirma);
    };
    if (nova != confirma) {
        apagar();
        return recusar(QStringLiteral("A nova senha difere da confirmação da senha ou não é uma senha válida!"), EdtNova);
    }

    // Read once, so the check, the update and the signal all use the same name.
    const QString usuario = CbxFun->currentText();
    try {
        if (!senhaAtualConfere(ctx_.conexao, usuario, atual)) {
            apagar();
            return recusar(QStringLiteral("A senha atual está incorreta!"), EdtAtual);
        }
    } catch (const std::exception& e) {
        // The check failed: the dialog stays as it was.
        apagar();
        ctx_.plataforma.relatarErro(textoErro(e), this);
        return;
    }

    // The message is kept instead of shown in the catch, because the dialog has to close first.
    // Empty means there is nothing to report.
    QString erro;
    try {
        gravarNovaSenha(ctx_.conexao, usuario, atual, nova);
    } catch (const std::exception& e) {
        erro = textoErro(e);
    }
    apagar();
    for (QLineEdit* e : {EdtAtual, EdtNova, EdtConfirma}) e->clear();

    // Saved or not, the login gets the user back and this dialog closes; a
    // failure is reported after.
    plataforma::Plataforma& plataforma = ctx_.plataforma;
    // Taken before the dialog closes: the report comes after done(), and its box should belong to
    // the window that remains.
    QWidget* dono = parentWidget();
    // The focus handed to the login's password must not be moved on by the
    // Tab of the Enter that saved (see GanchoEnter).
    { common::SemEnterTab semEnter(gancho_); }
    // A directly connected slot runs inside this emit, so the login has its user and focus in
    // place before done() ends the modal loop.
    emit senhaGravada(usuario);
    done(QDialog::Accepted);
    if (!erro.isEmpty()) plataforma.relatarErro(erro, dono);
}

// Leaves without emitting senhaGravada, so the login keeps the user it had.
void TFormAlteraSenha::Cancelar1Click() { done(QDialog::Rejected); }

}  // namespace brelmok::access
