#include "textfiles/exportacaotexto.h"

#include "common/funcoespadrao.h"
#include "db/conexao.h"
#include "db/consulta.h"
#include "db/erro.h"

#include <QSaveFile>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace brelmok::adjust {

namespace {

// The statement's first line, trailing blanks included: the text is kept
// exactly as the server has always received it.
constexpr char kSelecao[] = "select p.cdproduto, p.cdFabricante, p.nmProduto, pe.nmPessoa fornecedor,      p.nrqtdReal, p.vlPreco, p.dsReferencia,P.CDCODIGODIC                          from produto p with (nolock) inner join pessoa pe on p.cdpessoa = pe.cdpessoa where 1=1                                                                     ";

// Progress goes out every this many rows: a callback per row would cost more
// than the line it reports.
constexpr int kPassoProgresso = 256;

// "%.15g" in the C locale, read the store's way: decimal comma and an
// exponent without "+" or leading zeros ("1e+20" -> "1E20", "1e-05" -> "1E-5").
// std::to_chars gives printf's text without its cost. Returns the length
// written into 'buf' (at least 32 bytes).
int escreverNumeroGeral(char* buf, double v) {
    if (v == 0) {  // -0.0 as well
        buf[0] = '0';
        return 1;
    }
    char tmp[64];
    const int n = int(std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::general, 15).ptr - tmp);
    int o = 0;
    for (int i = 0; i < n; ++i) {
        const char c = tmp[i];
        if (c == '.') {
            buf[o++] = ',';
        } else if (c == 'e') {
            buf[o++] = 'E';
            ++i;
            if (tmp[i] == '-') buf[o++] = '-';
            ++i;
            while (i < n - 1 && tmp[i] == '0') ++i;
            while (i < n) buf[o++] = tmp[i++];
        } else {
            buf[o++] = c;
        }
    }
    return o;
}

// Four decimals at most (as "%.4f" rounds), trailing zeros and a bare comma
// dropped; a value that rounds to zero is "0" whatever its sign.
int escreverPreco(char* buf, double v) {
    if (!std::isfinite(v)) return escreverNumeroGeral(buf, v);
    char tmp[400];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, 4);
    if (r.ec != std::errc()) return escreverNumeroGeral(buf, v);
    int n = int(r.ptr - tmp);
    while (tmp[n - 1] == '0') --n;
    if (tmp[n - 1] == '.') --n;
    if (tmp[0] == '-' && n == 2 && tmp[1] == '0') {
        buf[0] = '0';
        return 1;
    }
    for (int i = 0; i < n; ++i) buf[i] = tmp[i] == '.' ? ',' : tmp[i];
    return n;
}

int coluna(const db::Consulta& q, const char* nome) {
    const QLatin1StringView n(nome);
    for (int i = 0; i < q.numeroColunas(); ++i)
        if (q.nomeColuna(i).compare(n, Qt::CaseInsensitive) == 0) return i;
    throw db::ErroBanco(QStringLiteral("ler campo"), QStringLiteral("Campo '%1' não encontrado.").arg(n));
}

}  // namespace

QStringList sqlExportacao(const OpcoesExportacao& o, const std::vector<qint64>& bloco) {
    QStringList l{QString::fromLatin1(kSelecao)};
    // The codes are integers of the program's own lines, never outside text.
    if (!bloco.empty()) {
        QStringList codigos;
        for (const qint64 c : bloco) codigos << QString::number(c);
        l << QStringLiteral("and p.cdproduto In (%1) ").arg(codigos.join(QLatin1Char(',')));
    }
    if (o.somenteComCodigoDeBarras) l << QStringLiteral("and cdFabricante <> ''  ");
    if (o.todosAtivosInativos == 1) l << QStringLiteral("and p.dsAtivo = 'S' ");
    else if (o.todosAtivosInativos == 2) l << QStringLiteral("and p.dsAtivo = 'N' ");
    return l;
}

QStringList gerarLinhasExportacao(db::Conexao& conexao, const OpcoesExportacao& o,
                                  const std::function<void(int, int)>& progresso) {
    QStringList linhas;
    // A recount's products in blocks: one statement never lists thousands.
    std::vector<std::vector<qint64>> blocos;
    constexpr size_t kBloco = 500;
    for (size_t i = 0; i < o.produtos.size(); i += kBloco)
        blocos.emplace_back(o.produtos.begin() + qsizetype(i), o.produtos.begin() + qsizetype(std::min(o.produtos.size(), i + kBloco)));
    if (o.produtos.empty()) blocos.emplace_back();
    for (const std::vector<qint64>& bloco : blocos) {
        db::Consulta q(conexao);
        for (const QString& l : sqlExportacao(o, bloco)) q.adicionarLinha(l);
        q.abrir();
        const int total = q.quantidade();
        if (progresso) progresso(0, total);

        // Names looked up once: eight names per row would cycle through the
        // query's small cache of recent names and hash every one.
        const int cProduto = coluna(q, "cdProduto");
        const int cFabricante = coluna(q, "cdFabricante");
        const int cNome = coluna(q, "nmProduto");
        const int cFornecedor = coluna(q, "fornecedor");
        const int cQtd = coluna(q, "nrQtdReal");
        const int cPreco = coluna(q, "vlPreco");
        const int cReferencia = o.comReferencia ? coluna(q, "dsReferencia") : -1;
        const int cCodigoDic = o.comReferencia ? coluna(q, "CDCODIGODIC") : -1;

        linhas.reserve(total);
        char num[400];
        QString l;
        l.reserve(256);
        // The values are read in the type the driver gave, without QVariant's
        // conversions: most of the export's time is spent per field.
        auto texto = [&](int c) {
            const QVariant v = q.campo(c).variante();
            if (v.typeId() == QMetaType::QString) l += *static_cast<const QString*>(v.constData());
            else if (!v.isNull()) l += v.toString();
        };
        auto numero = [&](int c, int (*escrever)(char*, double)) {
            const QVariant v = q.campo(c).variante();
            if (v.isNull()) return;
            const double d = v.typeId() == QMetaType::Double ? *static_cast<const double*>(v.constData()) : q.campo(c).real();
            l += QLatin1StringView(num, escrever(num, d));
        };
        for (q.primeiro(); !q.eof(); q.proximo()) {
            l.truncate(0);  // keeps the capacity, unlike clear()
            if (const db::Campo f = q.campo(cProduto); !f.nulo())
                l += QLatin1StringView(num, std::to_chars(num, num + 32, f.inteiro()).ptr - num);
            l += QLatin1Char('|');
            texto(cFabricante);
            l += QLatin1Char('|');
            texto(cNome);
            l += QLatin1Char('|');
            texto(cFornecedor);
            l += QLatin1Char('|');
            if (!o.semQuantidade) numero(cQtd, escreverNumeroGeral);
            l += QLatin1Char('|');
            numero(cPreco, escreverPreco);
            if (o.comReferencia) {
                l += QLatin1Char('|');
                texto(cReferencia);
                l += QLatin1Char('|');
                texto(cCodigoDic);
            }
            // A copy of the right size: 'l' keeps its capacity for the next row.
            linhas << QString(l.constData(), l.size());
            const int feitas = q.posicao() + 1;
            if (progresso && feitas % kPassoProgresso == 0 && feitas < total) progresso(feitas, total);
        }
        if (progresso) progresso(total, total);
    }
    return linhas;
}

QByteArray bytesArquivoExportacao(const QStringList& linhas) {
    qsizetype tamanho = 0;
    for (const QString& l : linhas) tamanho += l.size() + 2;
    QByteArray bytes(tamanho, Qt::Uninitialized);
    char* o = bytes.data();
    for (const QString& l : linhas) {
        const char16_t* s = reinterpret_cast<const char16_t*>(l.utf16());
        const qsizetype n = l.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = s[i];
            // ASCII and Latin-1 letters are their own code; the rare rest (a
            // surrogate pair as one character) goes through the shared table.
            if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
                *o++ = char(u);
            } else {
                const qsizetype k = QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1]) ? 2 : 1;
                *o++ = common::para1252(QString(reinterpret_cast<const QChar*>(s + i), k)).at(0);
                i += k - 1;
            }
        }
        *o++ = '\r';
        *o++ = '\n';
    }
    bytes.truncate(o - bytes.constData());
    return bytes;
}

void gravarArquivoExportacao(const QString& caminho, const QByteArray& bytes) {
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        const QString motivo = f.errorString();
        f.cancelWriting();
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(caminho, motivo).toStdString());
    }
}

QString textoNumeroGeral(double v) {
    char buf[40];
    return QString::fromLatin1(buf, escreverNumeroGeral(buf, v));
}

QString textoPreco(double v) {
    char buf[400];
    return QString::fromLatin1(buf, escreverPreco(buf, v));
}

}  // namespace brelmok::adjust
