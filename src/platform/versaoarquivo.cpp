#include "versaoarquivo.h"

#include <versao.h>

#include <QByteArrayView>
#include <QFile>

// The marker in the executable's read-only data. "used" keeps the compiler from
// dropping it; the library's link options force this object into every program
// (a static library would otherwise leave out an object nothing references).
// The \x01 bytes are separate literals: "\x01B..." would read as one hex escape.
extern "C" __attribute__((used)) const char brelmok_recurso_versao[] =
    "\x01"
    "BRELMOK-VERSION:" BRELMOK_VERSAO "\x01";

namespace brelmok::plataforma {

namespace {

constexpr char kSeparador = '\x01';
constexpr qsizetype kMaxVersao = 4 * 5 + 3;  // four parts of at most 5 digits

QByteArray prefixo() {
    // Built at run time so that the scanner's own needle is not a second,
    // partial copy of the marker in the binary.
    QByteArray p(1, kSeparador);
    p += "BRELMOK";
    p += "-VERSION:";
    return p;
}

// Reads "a.b.c.d\x01" at the start of texto; each part 0..65535, as the
// 16-bit words of a file version.
QString lerVersao(QByteArrayView texto) {
    const qsizetype fim = texto.indexOf(kSeparador);
    if (fim <= 0 || fim > kMaxVersao) return {};
    const QByteArrayView v = texto.first(fim);
    int partes = 0;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i <= v.size(); ++i) {
        if (i < v.size() && v[i] != '.') {
            if (v[i] < '0' || v[i] > '9') return {};
            continue;
        }
        const qsizetype n = i - inicio;
        if (n < 1 || n > 5) return {};
        bool ok = false;
        const int valor = v.sliced(inicio, n).toInt(&ok);
        if (!ok || valor > 0xFFFF) return {};
        ++partes;
        inicio = i + 1;
    }
    if (partes != 4) return {};
    return QString::fromLatin1(v);
}

}  // namespace

QString versaoDoArquivo(const QString& caminho) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) return {};

    const QByteArray agulha = prefixo();
    // Each block overlaps the previous one by a whole marker, so a marker split
    // across a block boundary is still found.
    const qsizetype sobra = agulha.size() + kMaxVersao + 1;
    constexpr qint64 kBloco = 1 << 20;
    QByteArray janela;
    while (true) {
        const QByteArray lido = arquivo.read(kBloco);
        if (lido.isEmpty()) break;
        janela += lido;
        qsizetype pos = 0;
        while ((pos = janela.indexOf(agulha, pos)) >= 0) {
            const QByteArrayView resto = QByteArrayView(janela).sliced(pos + agulha.size());
            if (resto.indexOf(kSeparador) < 0 && resto.size() <= kMaxVersao && !arquivo.atEnd())
                break;  // the marker may continue in the next block
            const QString versao = lerVersao(resto);
            if (!versao.isEmpty()) return versao;
            ++pos;
        }
        if (janela.size() > sobra) janela = janela.right(sobra);
    }
    return {};
}

QString versaoNosBytes(QByteArrayView bytes) {
    const QByteArray agulha = prefixo();
    for (qsizetype pos = 0; (pos = bytes.indexOf(agulha, pos)) >= 0; ++pos) {
        const QString versao = lerVersao(bytes.sliced(pos + agulha.size()));
        if (!versao.isEmpty()) return versao;
    }
    return {};
}

QString versaoEmbutida() { return lerVersao(QByteArrayView(brelmok_recurso_versao).sliced(prefixo().size())); }

}  // namespace brelmok::plataforma
