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

// The statement's tables, up to "where 1=1", in the count's statement.
constexpr char kContagem[] = "select count(*) quantidade from produto p with (nolock) inner join pessoa pe on p.cdpessoa = pe.cdpessoa where 1=1";

// A recount's products in blocks: one statement never lists thousands.
std::vector<std::vector<qint64>> blocos(const OpcoesExportacao& o) {
    std::vector<std::vector<qint64>> b;
    constexpr size_t kBloco = 500;
    for (size_t i = 0; i < o.produtos.size(); i += kBloco)
        b.emplace_back(o.produtos.begin() + qsizetype(i), o.produtos.begin() + qsizetype(std::min(o.produtos.size(), i + kBloco)));
    if (o.produtos.empty()) b.emplace_back();
    return b;
}

// The line of one row, by column index; names looked up once per statement:
// eight names per row would cycle through the query's small cache of recent
// names and hash every one.
class Linha {
public:
    Linha(const db::Consulta& q, const OpcoesExportacao& o)
        : o_(o),
          produto_(coluna(q, "cdProduto")),
          fabricante_(coluna(q, "cdFabricante")),
          nome_(coluna(q, "nmProduto")),
          fornecedor_(coluna(q, "fornecedor")),
          qtd_(coluna(q, "nrQtdReal")),
          preco_(coluna(q, "vlPreco")),
          referencia_(o.comReferencia ? coluna(q, "dsReferencia") : -1),
          codigoDic_(o.comReferencia ? coluna(q, "CDCODIGODIC") : -1) {
        l_.reserve(256);
    }

    // 'celula(i)' gives the row's value of column i. The text stays valid
    // until the next call.
    template <class Celula>
    const QString& montar(const Celula& celula) {
        l_.truncate(0);  // keeps the capacity, unlike clear()
        if (const QVariant& v = celula(produto_); !v.isNull())
            l_ += QLatin1StringView(num_, std::to_chars(num_, num_ + 32, db::Campo(&v).inteiro()).ptr - num_);
        l_ += QLatin1Char('|');
        texto(celula(fabricante_));
        l_ += QLatin1Char('|');
        texto(celula(nome_));
        l_ += QLatin1Char('|');
        texto(celula(fornecedor_));
        l_ += QLatin1Char('|');
        if (!o_.semQuantidade) numero(celula(qtd_), escreverNumeroGeral);
        l_ += QLatin1Char('|');
        numero(celula(preco_), escreverPreco);
        if (o_.comReferencia) {
            l_ += QLatin1Char('|');
            texto(celula(referencia_));
            l_ += QLatin1Char('|');
            texto(celula(codigoDic_));
        }
        return l_;
    }

private:
    // The values are read in the type the driver gave, without QVariant's
    // conversions: most of the export's time is spent per field.
    void texto(const QVariant& v) {
        if (v.typeId() == QMetaType::QString) l_ += *static_cast<const QString*>(v.constData());
        else if (!v.isNull()) l_ += v.toString();
    }
    void numero(const QVariant& v, int (*escrever)(char*, double)) {
        if (v.isNull()) return;
        const double d = v.typeId() == QMetaType::Double ? *static_cast<const double*>(v.constData()) : db::Campo(&v).real();
        l_ += QLatin1StringView(num_, escrever(num_, d));
    }

    const OpcoesExportacao& o_;
    const int produto_, fabricante_, nome_, fornecedor_, qtd_, preco_, referencia_, codigoDic_;
    QString l_;
    char num_[400];
};

// The line in Windows-1252 and its CR LF at 'o', which has room for
// l.size() + 2 bytes; returns the end.
char* escrever1252(char* o, const QString& l) {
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
    return o;
}

[[noreturn]] void falhaGravacao(const QString& caminho, const QString& motivo) {
    throw std::runtime_error(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(caminho, motivo).toStdString());
}

// The file being written: lines gathered in a buffer and written in large
// pieces; in its place on concluir(), and gone on any other way out.
class Gravacao {
public:
    explicit Gravacao(const QString& caminho) : caminho_(caminho), f_(caminho), buf_(kBuffer) {
        if (!f_.open(QIODevice::WriteOnly)) falhar();
    }
    void linha(const QString& l) {
        const size_t precisa = size_t(l.size()) + 2;
        if (usados_ + precisa > buf_.size()) {
            descarregar();
            if (precisa > buf_.size()) buf_.resize(precisa);
        }
        usados_ = size_t(escrever1252(buf_.data() + usados_, l) - buf_.data());
    }
    void concluir() {
        descarregar();
        if (!f_.commit()) falhar();
    }

private:
    static constexpr size_t kBuffer = 256 * 1024;
    void descarregar() {
        if (usados_ && f_.write(buf_.data(), qint64(usados_)) != qint64(usados_)) falhar();
        usados_ = 0;
    }
    [[noreturn]] void falhar() {
        const QString motivo = f_.errorString();
        f_.cancelWriting();
        falhaGravacao(caminho_, motivo);
    }

    QString caminho_;
    QSaveFile f_;  // its destructor removes the file of a writing not committed
    std::vector<char> buf_;
    size_t usados_ = 0;
};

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

QStringList sqlContagemExportacao(const OpcoesExportacao& o, const std::vector<qint64>& bloco) {
    QStringList l = sqlExportacao(o, bloco);
    l.front() = QString::fromLatin1(kContagem);
    return l;
}

int contarExportacao(db::Conexao& conexao, const OpcoesExportacao& o) {
    db::Consulta q(conexao);
    qint64 total = 0;
    for (const std::vector<qint64>& bloco : blocos(o)) {
        q.setSql(sqlContagemExportacao(o, bloco).join(QLatin1Char('\n')) + QLatin1Char('\n'));
        q.abrir();
        total += q.campo(0).inteiro();
    }
    return int(total);
}

std::optional<int> exportarArquivo(db::Conexao& conexao, const OpcoesExportacao& o, const QString& caminho, int total,
                                   const std::function<bool(int, int)>& progresso) {
    if (total < 0) total = contarExportacao(conexao, o);
    // Opened first: a folder that cannot take the file says so before the
    // statement runs.
    Gravacao arquivo(caminho);
    int feitas = 0;
    int avisadas = -1;  // the rows of the last call to 'progresso'
    auto avisar = [&](int mostrar) {
        avisadas = feitas;
        return !progresso || progresso(feitas, mostrar);
    };
    if (!avisar(total)) return std::nullopt;
    db::Consulta q(conexao);
    for (const std::vector<qint64>& bloco : blocos(o)) {
        q.setSql(sqlExportacao(o, bloco).join(QLatin1Char('\n')) + QLatin1Char('\n'));
        std::optional<Linha> linha;
        const bool completa = q.percorrer([&](const QVariant* celulas) {
            if (!linha) linha.emplace(q, o);
            arquivo.linha(linha->montar([celulas](int c) -> const QVariant& { return celulas[c]; }));
            // The count was taken a moment before: rows added since then
            // raise the total rather than run past it.
            return ++feitas % kPassoProgresso != 0 || avisar(std::max(total, feitas));
        });
        if (!completa) return std::nullopt;
    }
    if (avisadas != feitas && !avisar(feitas)) return std::nullopt;
    arquivo.concluir();
    return feitas;
}

QStringList gerarLinhasExportacao(db::Conexao& conexao, const OpcoesExportacao& o,
                                  const std::function<void(int, int)>& progresso) {
    QStringList linhas;
    for (const std::vector<qint64>& bloco : blocos(o)) {
        db::Consulta q(conexao);
        for (const QString& l : sqlExportacao(o, bloco)) q.adicionarLinha(l);
        q.abrir();
        const int total = q.quantidade();
        if (progresso) progresso(0, total);
        Linha linha(q, o);
        linhas.reserve(total);
        for (q.primeiro(); !q.eof(); q.proximo()) {
            const QString& l = linha.montar([&q](int c) { return q.valor(q.posicao(), c); });
            // A copy of the right size: the line keeps its capacity for the next row.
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
    for (const QString& l : linhas) o = escrever1252(o, l);
    bytes.truncate(o - bytes.constData());
    return bytes;
}

void gravarArquivoExportacao(const QString& caminho, const QByteArray& bytes) {
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        const QString motivo = f.errorString();
        f.cancelWriting();
        falhaGravacao(caminho, motivo);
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
