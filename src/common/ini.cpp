/*
 * Loads an INI file into SimpleIni, edits it in memory and writes it back in the form it was
 * found. The constructor notes encoding, byte order mark, line ends and closing comments, then
 * hands SimpleIni plain UTF-8; salvar applies those notes in reverse. Lookups and edits between
 * the two work on UTF-8 bytes in memory, so a change reaches the disk only through salvar. The
 * static ler and gravar wrap that whole cycle for a single value.
 */
#include "common/ini.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <stdexcept>

// Only the narrow-character parser, compiled here: the header holds the code
// of its templates under SI_IMPLEMENTATION. Encodings are handled below.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace brelmok::common {

namespace {

// Orders UTF-8 names without regard to case, like the Windows INI functions;
// SimpleIni's own comparison folds ASCII letters only ("SEÇÃO" vs "seção").
struct SemCaixa {
    // Strict "less than" for SimpleIni's sorted maps; two names are the same key when neither is
    // less. ASCII is folded byte by byte. The first byte from 0x80 up starts a character, since
    // all before it were ASCII, so the rest can be decoded from there: "SEÇÃO" and "seção" match
    // on two letters, then "ÇÃO" is compared with "ção".
    bool operator()(const char* a, const char* b) const {
        auto minuscula = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : int(c); };
        for (; *a && *b; ++a, ++b) {
            const auto ca = static_cast<unsigned char>(*a);
            const auto cb = static_cast<unsigned char>(*b);
            if (ca >= 0x80 || cb >= 0x80)
                return QString::compare(QString::fromUtf8(a), QString::fromUtf8(b), Qt::CaseInsensitive) < 0;
            if (minuscula(ca) != minuscula(cb)) return minuscula(ca) < minuscula(cb);
        }
        // The shared part is equal, so the shorter name comes first; equal names give false, as an
        // ordering must.
        return *b != 0;
    }
};

using Ini = CSimpleIniTempl<char, SemCaixa, SI_ConvertA<char>>;

const QByteArray kBomUtf8("\xEF\xBB\xBF");

std::runtime_error falha(const QString& texto) { return std::runtime_error(texto.toStdString()); }

bool ehComentario(const QByteArray& linha) {
    const QByteArray t = linha.trimmed();
    return t.startsWith(';') || t.startsWith('#');
}

// Comments after the last entry: SimpleIni keeps a comment only with the
// section or key that follows it, so a closing comment would be lost.
QByteArray rodapeDe(const QByteArray& texto) {
    QList<QByteArray> linhas = texto.split('\n');
    for (QByteArray& l : linhas)
        if (l.endsWith('\r')) l.chop(1);
    // Walks back over blanks and comments to the last real entry: in "[A]", "k=1", "", "; fim" it
    // stops at "k=1" and the footer is "; fim".
    qsizetype ultima = linhas.size() - 1;
    while (ultima >= 0 && (linhas[ultima].trimmed().isEmpty() || ehComentario(linhas[ultima]))) --ultima;
    if (ultima < 0) return {};  // only comments: SimpleIni keeps them as the file's comment
    QList<QByteArray> rodape = linhas.mid(ultima + 1);
    while (!rodape.isEmpty() && rodape.first().trimmed().isEmpty()) rodape.removeFirst();
    while (!rodape.isEmpty() && rodape.last().trimmed().isEmpty()) rodape.removeLast();
    return rodape.join('\n');
}

// Section and key names are trimmed here, so " Geral " finds "Geral"; values do not pass through
// it.
QByteArray utf8(const QString& s) { return s.trimmed().toUtf8(); }

}  // namespace

struct ArquivoIni::Dados {
    QString caminho;
    bool existia = false;
    bool windows1252 = false;
    bool crlf = false;
    bool bom = false;
    // Closing comments, joined by LF without a final line end; salvar appends them.
    QByteArray rodape;
    Ini ini;
};

ArquivoIni::ArquivoIni(const QString& caminho) : d_(std::make_unique<Dados>()) {
    d_->caminho = caminho;
    d_->ini.SetSpaces(false);  // "key=value", as Windows writes it

    QFile arquivo(caminho);
    // The defaults stand for a missing file: UTF-8, LF, no byte order mark.
    if (!arquivo.exists()) return;
    if (!arquivo.open(QIODevice::ReadOnly))
        throw falha(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(caminho, arquivo.errorString()));
    QByteArray bytes = arquivo.readAll();
    // readAll returns what it got before an error; without this check a partial file could later
    // be saved over the whole one.
    if (arquivo.error() != QFileDevice::NoError)
        throw falha(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(caminho, arquivo.errorString()));
    d_->existia = true;

    // Removed before decoding so that it does not become part of the first line; salvar puts it
    // back.
    if (bytes.startsWith(kBomUtf8)) {
        d_->bom = true;
        bytes.remove(0, kBomUtf8.size());
    }
    // One CR LF is enough: a file with mixed line ends is saved with CR LF throughout.
    d_->crlf = bytes.contains("\r\n");

    QStringDecoder deUtf8(QStringDecoder::Utf8);
    const QString comoUtf8 = deUtf8.decode(bytes);  // decode() is lazy until converted
    Q_UNUSED(comoUtf8);
    // Accented Windows-1252 text is rarely valid UTF-8: "çã" is E7 E3, and E7 must be followed by
    // a byte in 80..BF.
    if (deUtf8.hasError()) {
        QStringDecoder de1252("windows-1252");
        if (!de1252.isValid()) throw falha(QStringLiteral("Codificação windows-1252 indisponível"));
        const QString texto = de1252.decode(bytes);
        bytes = texto.toUtf8();
        d_->windows1252 = true;
    }
    d_->rodape = rodapeDe(bytes);
    if (d_->ini.LoadData(bytes.constData(), static_cast<size_t>(bytes.size())) < 0)
        throw falha(QStringLiteral("Não foi possível ler o arquivo \"%1\"").arg(caminho));
}

ArquivoIni::~ArquivoIni() = default;

const QString& ArquivoIni::caminho() const { return d_->caminho; }

bool ArquivoIni::existia() const { return d_->existia; }

QString ArquivoIni::valor(const QString& secao, const QString& chave, const QString& padrao) const {
    // The null default tells a missing key from an empty one: "key=" gives empty text, not padrao.
    const char* v = d_->ini.GetValue(utf8(secao).constData(), utf8(chave).constData(), nullptr);
    return v ? QString::fromUtf8(v) : padrao;
}

bool ArquivoIni::contem(const QString& secao, const QString& chave) const {
    return d_->ini.GetValue(utf8(secao).constData(), utf8(chave).constData(), nullptr) != nullptr;
}

QStringList ArquivoIni::secoes() const {
    Ini::TNamesDepend nomes;
    d_->ini.GetAllSections(nomes);
    // SimpleIni lists names in its map's sorted order; the load order restores the file's.
    nomes.sort(Ini::Entry::LoadOrder());
    QStringList r;
    for (const auto& n : nomes) r << QString::fromUtf8(n.pItem);
    return r;
}

QStringList ArquivoIni::chaves(const QString& secao) const {
    Ini::TNamesDepend nomes;
    d_->ini.GetAllKeys(utf8(secao).constData(), nomes);
    nomes.sort(Ini::Entry::LoadOrder());
    QStringList r;
    for (const auto& n : nomes) r << QString::fromUtf8(n.pItem);
    return r;
}

void ArquivoIni::definir(const QString& secao, const QString& chave, const QString& valor) {
    auto quebra = [](const QString& s) { return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')); };
    // Each of these would read back differently: key "a=b" with value "c" would return as key "a"
    // with value "b=c". The check comes first, so a refused call changes nothing.
    if (quebra(secao) || quebra(chave) || quebra(valor) || secao.contains(QLatin1Char(']')) || chave.contains(QLatin1Char('=')) ||
        chave.trimmed().isEmpty())
        throw std::invalid_argument("seção, chave ou valor que um arquivo INI não guarda");
    if (d_->ini.SetValue(utf8(secao).constData(), utf8(chave).constData(), valor.toUtf8().constData()) < 0)
        throw std::runtime_error("memória insuficiente");
}

bool ArquivoIni::remover(const QString& secao, const QString& chave) {
    // The last argument also drops a section left without keys. The result tells whether anything
    // was removed.
    return d_->ini.Delete(utf8(secao).constData(), utf8(chave).constData(), true);
}

void ArquivoIni::salvar(bool somenteDono) {
    std::string saida;
    if (d_->ini.Save(saida, false) < 0) throw falha(QStringLiteral("Não foi possível gravar o arquivo \"%1\"").arg(d_->caminho));
    // All text is kept at LF until the footer is in; replacing "\n" in text that already had CR LF
    // would give CR CR LF.
    QByteArray texto = QByteArray::fromStdString(saida).replace("\r\n", "\n");
    if (!d_->rodape.isEmpty()) {
        if (!texto.isEmpty() && !texto.endsWith('\n')) texto += '\n';
        if (!texto.isEmpty()) texto += '\n';
        texto += d_->rodape + '\n';
    }
    if (d_->crlf) texto.replace("\n", "\r\n");

    QByteArray bytes;
    bool em1252 = false;
    if (d_->windows1252) {
        // A character outside Windows-1252 makes the file UTF-8 rather than
        // lose it; the next read detects the encoding again.
        QStringEncoder para1252("windows-1252");
        const QString unicode = QString::fromUtf8(texto);
        bytes = QByteArray(para1252.encode(unicode));
        // Decoding the bytes again and comparing catches a character the encoder replaced by a
        // substitute.
        em1252 = !para1252.hasError() && QString(QStringDecoder("windows-1252").decode(bytes)) == unicode;
    }
    if (!em1252) bytes = d_->bom ? kBomUtf8 + texto : texto;

    // The content goes to a temporary file until commit(); a throw before that discards it and
    // leaves the old file as it was.
    QSaveFile arquivo(d_->caminho);
    auto erro = [&] {
        return falha(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(d_->caminho, arquivo.errorString()));
    };
    if (!arquivo.open(QIODevice::WriteOnly)) throw erro();
    // On the temporary file, before the content: the secret never exists
    // readable by others, not even for a moment.
    if (somenteDono && !arquivo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) throw erro();
    if (arquivo.write(bytes) != bytes.size()) throw erro();
    if (!arquivo.commit()) throw erro();
    // Set only after the commit: once the file has turned UTF-8, later saves from this object stay
    // UTF-8.
    d_->windows1252 = em1252;
}

QString ArquivoIni::ler(const QString& caminho, const QString& secao, const QString& chave, const QString& padrao) {
    try {
        const ArquivoIni ini(caminho);
        return ini.valor(secao, chave, padrao);
    } catch (const std::exception&) {
        return padrao;
    }
}

void ArquivoIni::gravar(const QString& caminho, const QString& secao, const QString& chave, const QString& valor,
                        bool somenteDono) {
    // The file is read whole first, so other entries and comments are kept, and one that cannot be
    // read throws before anything is written.
    ArquivoIni ini(caminho);
    ini.definir(secao, chave, valor);
    ini.salvar(somenteDono);
}

}  // namespace brelmok::common
