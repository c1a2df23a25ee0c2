/*
 * Gathers the helpers the screens share: small queries, key filtering for numeric fields, text and
 * code page conversion, ini access and loading pictures from the web. Most are free functions that
 * keep no state and receive the connection or platform they work on. The key filters are the
 * exception: an object installed on a field runs each typed character through a validator and,
 * when the text changes, sends the field a replacement key press. The ini functions all find their
 * file through CaminhoSemCaixa, so its name may differ in case.
 */
#include "common/funcoespadrao.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QUrl>

#include "common/contexto.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "db/transacao.h"
#include "common/ini.h"
#include "platform/plataforma.h"
#include "common/tabelapermissoes.h"

namespace brelmok::common {

namespace {

// ASCII digits only; QChar::isDigit would also accept the digits of other scripts.
bool ehDigito(QChar c) { return c >= u'0' && c <= u'9'; }

// Restores the pointer however the fetch ends.
class CursorEspera {
public:
    // Override cursors exist only with a GUI application; without one, both constructor and
    // destructor do nothing.
    CursorEspera() : ativo_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (ativo_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~CursorEspera() {
        if (ativo_) QGuiApplication::restoreOverrideCursor();
    }
    CursorEspera(const CursorEspera&) = delete;
    CursorEspera& operator=(const CursorEspera&) = delete;

private:
    bool ativo_;
};

}  // namespace

// ------------------------------------------------------------ database

QString RetornaDataServidor(db::Conexao& conexao) {
    db::Consulta q(conexao);
    // Style 103 is dd/mm/yyyy, exactly the ten characters asked for, and the date is the server's
    // rather than the workstation's.
    q.setSql(QStringLiteral("Select CONVERT(CHAR(10),GETDATE(),103) as data"));
    q.abrir();
    return q.campo(QStringLiteral("data")).texto();
}

QString NomeEmpresa(db::Conexao& conexao) {
    db::Consulta q(conexao);
    q.setSql(QStringLiteral("select nmEmpresa from configuracao with (nolock)"));
    q.abrir();
    // No configuration row gives an empty name rather than an error.
    if (q.eof()) return {};
    return q.campo(QStringLiteral("nmEmpresa")).texto();
}

// Accepts a combo box or a list widget; the cast that does not fit gives null and its branches are
// skipped. Returns false when the query has no rows, with the control already emptied.
bool PreencheLista(db::Consulta& consulta, QWidget* controle) {
    auto* combo = qobject_cast<QComboBox*>(controle);
    auto* lista = qobject_cast<QListWidget*>(controle);
    // Keeps selection handlers of the screen from running while the control is emptied and
    // refilled.
    const QSignalBlocker bloqueio(controle);
    if (combo) combo->clear();
    if (lista) lista->clear();

    // Closes the query on every way out, including an exception from abrir or from reading a row,
    // since it is declared before both.
    struct Fechar {
        db::Consulta& q;
        ~Fechar() { q.fechar(); }
    } fechar{consulta};
    consulta.abrir();
    if (consulta.eof()) return false;

    QStringList itens;
    itens.reserve(consulta.quantidade());
    // The first column is the text shown. All rows are read before the control is filled, so a
    // failure midway leaves it empty, not half filled.
    for (consulta.primeiro(); !consulta.eof(); consulta.proximo()) itens << consulta.campo(0).texto();

    if (combo) {
        combo->addItems(itens);
        // Appending selects nothing: the screens choose their own selection.
        combo->setCurrentIndex(-1);
    }
    if (lista) {
        if (lista->property(kPropriedadeListaMarcavel).toBool()) {
            for (const QString& t : itens) {
                // Passing the list as parent already inserts the item, so there is no separate
                // addItem.
                auto* item = new QListWidgetItem(t, lista);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
            }
        } else {
            lista->addItems(itens);
        }
    }
    return true;
}

bool AtualizaPromocoes(db::Conexao& conexao, const QDate& dia) {
    const QString hoje = dia.toString(QStringLiteral("dd/MM/yyyy"));
    try {
        // Both updates share one transaction: a failure in the second also undoes the promotions
        // switched on by the first.
        db::Transacao transacao(conexao);
        db::Consulta q(conexao);
        q.setSql(QStringLiteral(
            "Update ItePromocao set dsPromocao = 'S' Where dtInicio <= :HOJE and dtFim >= :HOJE2 and dsPromocao = 'N'"));
        q.parametro(QStringLiteral("HOJE")).setDataTela(hoje);
        q.parametro(QStringLiteral("HOJE2")).setDataTela(hoje);
        q.executar();
        // Ends promotions whose last day has passed, whatever their flag. With dtFim on the 10th,
        // a promotion still runs on the 10th and is cleared on the 11th; its dates become NULL, so
        // neither update matches it again.
        q.setSql(
            QStringLiteral("Update ItePromocao set dsPromocao = 'N',dtInicio = NULL,dtFim = NULL,vlPreco = 0.00, "
                           "vlAtacado = 0.00 Where dtFim < :HOJE "));
        q.parametro(QStringLiteral("HOJE")).setDataTela(hoje);
        q.executar();
        transacao.confirmar();
        return true;
    } catch (...) {
        // The transaction guard has rolled back; the login must go on.
        return false;
    }
}

// ------------------------------------------------------------ keystrokes

bool ValidaTeclaDecimal(QChar& tecla) {
    // True means refused, with the key set to null; false means accepted, perhaps changed. It
    // judges the key alone, not the text already in the field.
    if (tecla == kTeclaBackspace || tecla == u',' || ehDigito(tecla)) return false;
    // The point becomes the decimal comma, so either key types the same thing.
    if (tecla == u'.') {
        tecla = u',';
        return false;
    }
    tecla = QChar();
    return true;
}

// Same contract as the decimal validator, but comma and point are refused too.
bool ValidaTeclaInteiro(QChar& tecla) {
    if (tecla == kTeclaBackspace || ehDigito(tecla)) return false;
    tecla = QChar();
    return true;
}

void ValidaTeclaDecimal(QChar& tecla, plataforma::Plataforma& plataforma) {
    if (ValidaTeclaDecimal(tecla)) plataforma.bipe();
}

void ValidaTeclaInteiro(QChar& tecla, plataforma::Plataforma& plataforma) {
    if (ValidaTeclaInteiro(tecla)) plataforma.bipe();
}

FiltroTecla::FiltroTecla(Validador validador, plataforma::Plataforma& plataforma, QObject* parent)
    : QObject(parent), validar_(validador), plataforma_(plataforma) {}

// Lets through what is not typing, validates the rest character by character, and replaces the
// event only if the text changed. Returning true swallows the original press.
bool FiltroTecla::eventFilter(QObject* alvo, QEvent* evento) {
    if (evento->type() != QEvent::KeyPress) return QObject::eventFilter(alvo, evento);
    auto* k = static_cast<QKeyEvent*>(evento);
    // Shortcuts such as Ctrl+C carry text of their own and must reach the field untouched.
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    switch (k->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Insert:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return false;
        default:
            break;
    }
    const QString texto = k->text();
    // Keys that type nothing (Shift alone, function keys) are none of ours.
    if (texto.isEmpty()) return false;

    QString filtrado;
    bool cancelado = false;
    // The loop variable is a copy that the validator may change or set to null. In a decimal field
    // "1.a" becomes "1," and beeps once, however many characters were refused.
    for (QChar c : texto) {
        if (c.unicode() < u' ' || c.unicode() == 0x7F) {  // control characters are not typing
            filtrado += c;
            continue;
        }
        if (validar_(c)) cancelado = true;
        if (!c.isNull()) filtrado += c;
    }
    if (cancelado) plataforma_.bipe();
    if (filtrado == texto) return false;
    if (!filtrado.isEmpty()) {
        // The field receives the changed character as if it had been typed.
        const int tecla = filtrado.size() == 1 ? int(filtrado.at(0).toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent trocado(QEvent::KeyPress, tecla, k->modifiers(), filtrado, k->isAutoRepeat(), quint16(k->count()));
        // This press passes through the same filter again, but its text is already valid and comes
        // out unchanged, so the second pass returns false and there is no endless loop.
        QCoreApplication::sendEvent(alvo, &trocado);
    }
    return true;
}

// The cast picks the one-argument overload, which leaves the beep to the filter; the name alone
// would be ambiguous.
FiltroTeclaDecimal::FiltroTeclaDecimal(plataforma::Plataforma& plataforma, QObject* parent)
    : FiltroTecla(static_cast<bool (*)(QChar&)>(&ValidaTeclaDecimal), plataforma, parent) {}

FiltroTeclaDecimal* FiltroTeclaDecimal::instalar(QWidget* campo, plataforma::Plataforma& plataforma) {
    // The field is the parent, so the filter is destroyed with it and callers need not delete it.
    auto* f = new FiltroTeclaDecimal(plataforma, campo);
    campo->installEventFilter(f);
    return f;
}

FiltroTeclaInteiro::FiltroTeclaInteiro(plataforma::Plataforma& plataforma, QObject* parent)
    : FiltroTecla(static_cast<bool (*)(QChar&)>(&ValidaTeclaInteiro), plataforma, parent) {}

FiltroTeclaInteiro* FiltroTeclaInteiro::instalar(QWidget* campo, plataforma::Plataforma& plataforma) {
    auto* f = new FiltroTeclaInteiro(plataforma, campo);
    campo->installEventFilter(f);
    return f;
}

// ------------------------------------------------------------ text

QString CodificaSenha(const QString& texto, const QString& modo, int base) {
    // Only "C" encodes; any other mode decodes.
    const bool codificar = modo == QLatin1String("C");
    QString r;
    // Characters after the sixth are dropped, so the result has at most six.
    const qsizetype n = qMin<qsizetype>(texto.size(), 6);
    for (qsizetype i = 0; i < n; ++i) {
        // The offset grows with the position. With base 5, "AB" encodes to "FH": 65 + 5 = 70 and
        // 66 + 6 = 72.
        const qint64 deslocamento = qint64(base) + i;
        const qint64 codigo = para1252(texto.at(i)) + (codificar ? deslocamento : -deslocamento);
        // Round the 255 codes 1..255: a text column cannot hold 0.
        const qint64 resultado = ((codigo - 1) % 255 + 255) % 255 + 1;
        r += de1252(int(resultado));
    }
    return r;
}

QByteArray para1252(const QString& texto) {
    // One byte per UTF-16 unit is the most that can be needed. A surrogate pair yields a single
    // '?', so the buffer is cut to the bytes written at the end.
    QByteArray r(texto.size(), Qt::Uninitialized);
    char* o = r.data();
    const qsizetype n = texto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texto.at(i);
        const char16_t u = c.unicode();
        // ASCII and Latin-1 letters are their own code: only the rest looks in the table.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) *o++ = char(u);
        else if (c.isHighSurrogate() && i + 1 < n && texto.at(i + 1).isLowSurrogate()) *o++ = '?', ++i;
        else *o++ = char(para1252(c));
    }
    r.truncate(o - r.constData());
    return r;
}

// Every point is replaced, thousands separators included: "1.234,50" becomes "1,234,50".
QString TrocaPontoPorVirgula(const QString& texto) {
    QString r = texto;
    return r.replace(QLatin1Char('.'), QLatin1Char(','));
}

// Points are kept as well as commas: "R$ 1.234,50" gives "1.234,50".
QString SomenteNumeroEVirgula(const QString& texto) {
    QString r;
    for (QChar c : texto)
        if (ehDigito(c) || c == u',' || c == u'.') r += c;
    return r;
}

// Signs and separators are lost: "-12,5" gives "125".
QString SomenteNumeros(const QString& texto) {
    QString r;
    for (QChar c : texto)
        if (ehDigito(c)) r += c;
    return r;
}

// ------------------------------------------------------------ rights

QString VerificaPermissao(const Contexto& ctx, const QString& tag, const QString& letra, QWidget* dono) {
    return ctx.permissoes.VerificaPermissao(tag, letra, ctx.plataforma, dono);
}

// ------------------------------------------------------------ files

QDateTime DataArquivo(const QString& nome) {
    if (!nome.isEmpty()) {
        const QFileInfo fi(nome);
        if (fi.isFile()) {
            const QDateTime t = fi.lastModified();
            if (t.isValid()) return t;
        }
    }
    // A missing file, an empty name or a folder gets this fixed old date, so callers always
    // receive a valid value to compare.
    return QDateTime(QDate(1999, 1, 1), QTime(0, 0));
}

QString CaminhoSemCaixa(const QString& caminho) {
    const QFileInfo fi(caminho);
    // An exact match wins before any search. Only the file name is matched without case; the
    // folders in the path must be spelled as they are on disk.
    if (fi.exists()) return caminho;
    const QDir pasta = fi.dir();
    const QString nome = fi.fileName();
    // Sorted by name, so that when several files differ only in case the choice does not depend on
    // directory order.
    const QStringList arquivos = pasta.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& a : arquivos)
        if (a.compare(nome, Qt::CaseInsensitive) == 0) return pasta.filePath(a);
    // With no match the path comes back as given, which lets a writer use it for a new file.
    return caminho;
}

QString CaminhoVostrelIni(const QString& pastaPrograma) {
    return CaminhoSemCaixa(QDir(pastaPrograma).filePath(QString::fromLatin1(kNomeVostrelIni)));
}

QString LeIni(const QString& pastaPrograma, const QString& secao, const QString& chave, const QString& padrao) {
    return ArquivoIni::ler(CaminhoVostrelIni(pastaPrograma), secao, chave, padrao);
}

void GravaIni(const QString& secao, const QString& chave, const QString& valor, const QString& caminho) {
    // Takes the full path of the file, unlike LeIni, which takes the folder. An existing file
    // spelled in another case is the one written, instead of a second one beside it.
    ArquivoIni::gravar(CaminhoSemCaixa(caminho), secao, chave, valor);
}

// ------------------------------------------------------------ pictures

bool CarregaImagemLink(QLabel* imagem, const QString& endereco, plataforma::Plataforma& plataforma, qint64 limiteBytes,
                       int tempoMs) {
    const QString texto = endereco.trimmed();
    if (texto.isEmpty()) {
        if (imagem) imagem->clear();
        return true;
    }

    const CursorEspera espera;
    // Clears the label before each failure is thrown, so an earlier picture does not stay on show
    // for the wrong address. It returns the exception, and the caller throws it.
    auto falha = [imagem] {
        if (imagem) imagem->clear();
        return ErroImagem();
    };

    // Tolerant: addresses typed into the product table carry blanks and
    // accents, which go out percent-encoded.
    QUrl url(texto);
    // An address typed without a scheme, such as "servidor/foto.jpg", would have no host; the
    // prefix makes "servidor" the host.
    if (url.isValid() && url.scheme().isEmpty()) url = QUrl(QStringLiteral("http://") + texto);
    const QString esquema = url.scheme().toLower();
    // Only the web: an address from the database must not read local files.
    if (!url.isValid() || url.host().isEmpty() || (esquema != QLatin1String("http") && esquema != QLatin1String("https")))
        throw falha();

    plataforma::RespostaHttp resposta;
    // Whatever the platform throws reaches the caller as ErroImagem, the same as a failed answer
    // or an unreadable picture.
    try {
        resposta = plataforma.buscarUrl(url, limiteBytes, tempoMs);
    } catch (...) {
        throw falha();
    }
    if (!resposta.ok) throw falha();
    // A successful answer without a body counts as success and leaves the label as it was.
    if (resposta.corpo.isEmpty()) return true;

    QImage foto;
    if (!foto.loadFromData(resposta.corpo, "JPEG")) throw falha();
    if (imagem) imagem->setPixmap(QPixmap::fromImage(foto));
    return true;
}

// ------------------------------------------------------------ desktop

QString NomeComputador(plataforma::Plataforma& plataforma) { return plataforma.nomeComputador(); }

void LimpaStringGrid(QTableWidget* grade) {
    if (!grade) return;
    // Removes the cells but keeps the headers; one blank row then remains, not zero.
    grade->clearContents();
    grade->setRowCount(1);
    grade->viewport()->update();
}

}  // namespace brelmok::common
