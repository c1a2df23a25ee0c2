// The recovery journal (adjust/diarioajuste.h): records to bytes and back,
// damage found and cut, the replay, and the file on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <climits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "journal/diarioajuste.h"

namespace diario = brelmok::adjust::diario;
using diario::Cabecalho;
using diario::Celulas;
using diario::Estado;
using diario::Leitura;
using diario::Registro;
using Situacao = Leitura::Situacao;
using Tipo = Registro::Tipo;

// Lives in the global namespace, where QString is declared, so that gtest finds it by
// argument-dependent lookup and a failed comparison shows the text itself.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace brelmok::adjust::diario {
// Has to sit in the namespace of Registro for gtest to find it by argument-dependent lookup. The
// std::vector<Registro> comparisons below use it too, element by element.
inline void PrintTo(const Registro& r, std::ostream* os) {
    *os << "{tipo " << int(r.tipo) << ", momento " << r.momento << ", a " << r.a << ", b " << r.b << ", c " << r.c << ", opcoes "
        << int(r.opcoes) << ", texto \"" << r.texto.toStdString() << "\", celulas";
    // Each cell gets its own quotes, so an empty cell still shows as a pair of quotes and the
    // cells after it can be counted to their index.
    for (const QString& s : r.celulas) *os << " \"" << s.toStdString() << '"';
    *os << '}';
}
}  // namespace brelmok::adjust::diario

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

// Bit by bit, apart from the table the module uses.
quint32 crcBitABit(const QByteArray& b) {
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : b) {
        // The cast stops sign extension where char is signed: the byte 0xC3 must change the low
        // eight bits, not go in as 0xFFFFFFC3.
        c ^= quint8(ch);
        // 0u - (c & 1) is all ones when the bit about to be shifted out is 1 and zero when it is
        // 0, so the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// Least significant byte first, whatever the machine's own order: 1234 is 0x04D2 and gives D2 04
// 00 00.
void poeU32(QByteArray& b, quint32 v) {
    for (int i = 0; i < 4; ++i) b.append(char(v >> (8 * i)));
}

// A frame around any payload, with a right CRC.
QByteArray moldura(const QByteArray& carga) {
    QByteArray b;
    poeU32(b, quint32(carga.size()));
    poeU32(b, crcBitABit(carga));
    return b + carga;
}

// Both the header built by cabecalho() and the path built by the fixture's arquivo() use this
// value. They have to agree, because abrir() refuses a journal whose header names another
// database.
const char* const kBanco = "sqlite:/srv/loja/loja.db";

Cabecalho cabecalho(const char* computador = "CAIXA-01", const char* operador = "42") {
    return Cabecalho{diario::kVersaoFormato, u8(computador), u8(operador), 1765700000000, u8(kBanco)};
}

// Each builder from here to desfecho() has its own default time, 1 to 8 in order. The ultimo
// expected by a replay case therefore tells which kind of record came last: 4 means a removal, 5 a
// quantity.
Registro escolhas(int a, int b, int c, qint64 momento = 1) {
    Registro r;
    r.tipo = Tipo::Escolhas;
    r.momento = momento;
    r.a = a, r.b = b, r.c = c;
    return r;
}
Registro opcoes(quint8 o, qint64 momento = 2) {
    Registro r;
    r.tipo = Tipo::Opcoes;
    r.momento = momento;
    r.opcoes = o;
    return r;
}
// Cell 0 is the code, 1 the name and 2 the quantity; the rest stay null strings. Index 2 matters
// most, since it is the cell a Quantidade record overwrites on replay.
Celulas celulas(const char* codigo, const char* nome = "", const char* quantidade = "1") {
    Celulas c;
    c[0] = u8(codigo);
    c[1] = u8(nome);
    c[2] = u8(quantidade);
    return c;
}
Registro incluida(const Celulas& c, qint64 momento = 3) {
    Registro r;
    r.tipo = Tipo::Incluida;
    r.momento = momento;
    r.celulas = c;
    return r;
}
// linha is a zero-based position in the page as it stands when the record is replayed, not the
// position the line had when it was added. Nothing is checked here, so the tests can build
// out-of-range values.
Registro removida(int linha, qint64 momento = 4) {
    Registro r;
    r.tipo = Tipo::Removida;
    r.momento = momento;
    r.a = linha;
    return r;
}
Registro quantidade(int linha, const char* texto, qint64 momento = 5) {
    Registro r;
    r.tipo = Tipo::Quantidade;
    r.momento = momento;
    r.a = linha;
    r.texto = u8(texto);
    return r;
}
Registro limpa(qint64 momento = 6) {
    Registro r;
    r.tipo = Tipo::Limpa;
    r.momento = momento;
    return r;
}

// The general fields are reused for a posting: a is its number, texto the operator, celulas[0] the
// movement code. Each item is a product and two changes. emVoo() has the same defaults, so the two
// must be changed together.
Registro emCurso(int numero, std::vector<diario::ItemLancado> itens = {{111, 0, -1.5}, {222, 2.25, 0}}, qint64 momento = 7) {
    Registro r;
    r.tipo = Tipo::EmCurso;
    r.momento = momento;
    r.a = numero;
    r.texto = u8("42");
    r.celulas[0] = u8("=");
    r.itens = std::move(itens);
    return r;
}
// b carries the result: 1 for a commit, 0 for a rollback. The number in a has to match the posting
// in flight for replay to act on it.
Registro desfecho(int numero, bool lancado, qint64 momento = 8) {
    Registro r;
    r.tipo = Tipo::Desfecho;
    r.momento = momento;
    r.a = numero;
    r.b = lancado ? 1 : 0;
    return r;
}

QByteArray journal(const Cabecalho& c, const std::vector<Registro>& rs) {
    QByteArray b = diario::codificar(c);
    // Records are written for the version in the header, not the current one. The layout depends
    // on it: a Quantidade is one byte longer from version 4 on, so a header and records of
    // different versions would not read back together.
    for (const Registro& r : rs) b += diario::codificar(r, c.versao);
    return b;
}

// Texts picked for the byte counts in the format: "ção" is 3 characters but 5 bytes in UTF-8, the
// euro sign takes 3 bytes, and the emoji takes 4 bytes in UTF-8 and two units in a QString. An
// empty text, a tab and a line break check that nothing is trimmed or used as a separator.
Celulas todasAcentuadas() {
    Celulas c;
    const char* t[diario::kCelulas] = {
        "7891000100103", "Açúcar cristal ÇÃO", "12,5", "ção", "€ 4,59", "", "日本", "😀", "\t", "a\nb", "0", "último"};
    for (int i = 0; i < diario::kCelulas; ++i) c[size_t(i)] = u8(t[i]);
    return c;
}

// ---- encode, read back, replay ----

struct CasoReproducao {
    const char* descricao;
    std::vector<Registro> registros;
    Estado esperado;
};

// This helper and the ones after it take an Estado by value and return the changed copy, so a case
// can nest them and name just the parts that differ from a default Estado.
Estado emVoo(Estado e, int numero, std::vector<diario::ItemLancado> itens = {{111, 0, -1.5}, {222, 2.25, 0}}) {
    e.emCurso = diario::Lancamento{numero, u8("42"), u8("="), std::move(itens)};
    return e;
}
// Sets the number of the committed posting and leaves emCurso alone. For a commit the expected
// state has no posting in flight, which is what a fresh estado() gives.
Estado lancado(Estado e, int numero) {
    e.lancado = numero;
    return e;
}

// The flags, the choices and the options keep their defaults, so a case built with this alone also
// checks that replay did not touch them.
Estado estado(std::vector<Celulas> linhas, qint64 ultimo) {
    Estado e;
    e.linhas = std::move(linhas);
    e.ultimo = ultimo;
    return e;
}
Estado comEscolhas(Estado e, int a, int b, int c) {
    e.temEscolhas = true;
    e.RgBalanco = a, e.RGAjustar = b, e.RGTipo = c;
    return e;
}
Estado comOpcoes(Estado e, quint8 o) {
    e.temOpcoes = true;
    e.opcoes = o;
    return e;
}

// The cases rest on one rule: records apply in file order to the page as it is at that moment.
// With lines b and a, removida(0) leaves a at position 0, so quantidade(0, "7,25") then changes a.
// A skipped record still counts for ultimo: the out-of-range case expects 5, the time of its last
// ignored quantity.
std::vector<CasoReproducao> casosReproducao() {
    const Celulas a = celulas("111", "Arroz", "2"), b = celulas("222", "Feijão", "3"), c = celulas("333", "Óleo", "4");
    // What line a must look like after its quantity is set to "7,25": the other cells unchanged.
    Celulas a7 = a;
    a7[2] = u8("7,25");
    Celulas cVazia = c;
    // A null string here against the empty text in the record: QString compares the two as equal,
    // so the case does not depend on which one replay stores.
    cVazia[2] = QString();
    // In the last case, posting 10 is rolled back and line a stays; b is added, and the commit of
    // 11 drops both; c is then typed on an empty page. What remains is c, lancado 11 and ultimo 3,
    // the time of c's record. The two-postings case shows the later EmCurso replacing the earlier
    // one.
    return {
        {"no record: an empty page", {}, Estado{}},
        {"choices, the latest kept, -1 for none",
         {escolhas(0, 1, 2, 10), escolhas(-1, 0, -1, 11)},
         comEscolhas(estado({}, 11), -1, 0, -1)},
        {"choices at the int limits", {escolhas(INT_MIN, INT_MAX, 0, 5)}, comEscolhas(estado({}, 5), INT_MIN, INT_MAX, 0)},
        {"options, every bit, the latest kept", {opcoes(0xFF, 1), opcoes(0x05, 2)}, comOpcoes(estado({}, 2), 0x05)},
        {"options cleared", {opcoes(0x0F, 1), opcoes(0, 2)}, comOpcoes(estado({}, 2), 0)},
        {"lines added in order, accents and empty cells",
         {incluida(a), incluida(todasAcentuadas()), incluida(Celulas{})},
         estado({a, todasAcentuadas(), Celulas{}}, 3)},
        {"a middle line removed: those below move up", {incluida(a), incluida(b), incluida(c), removida(1)}, estado({a, c}, 4)},
        {"quantity set on a line, an accent and an empty text",
         {incluida(a), incluida(c), quantidade(0, "7,25"), quantidade(1, "")},
         estado({a7, cVazia}, 5)},
        {"quantity after a removal names the moved line",
         {incluida(b), incluida(a), removida(0), quantidade(0, "7,25")},
         estado({a7}, 5)},
        {"out-of-range removal and quantity skipped",
         {incluida(a), removida(1), removida(-1), removida(INT_MAX), quantidade(1, "9"), quantidade(-1, "9"),
          quantidade(INT_MIN, "9")},
         estado({a}, 5)},
        {"removal and quantity on an empty page skipped", {removida(0), quantidade(0, "1")}, estado({}, 5)},
        {"clearing drops the lines, keeps choices and options",
         {escolhas(1, 0, 2), opcoes(0x03), incluida(a), incluida(b), limpa(), incluida(c)},
         comOpcoes(comEscolhas(estado({c}, 3), 1, 0, 2), 0x03)},
        {"ultimo is the last record's time, not the largest", {limpa(900), limpa(-5)}, estado({}, -5)},
        // A posting's records, as they fall around its commit.
        {"a posting in flight keeps the lines, the database decides",
         {incluida(a), incluida(b), emCurso(1234)},
         emVoo(estado({a, b}, 7), 1234)},
        {"in flight with no item, and an item at the limits",
         {emCurso(1, {}), emCurso(7, {{LLONG_MAX, -1e300, 1e-300}})},
         emVoo(estado({}, 7), 7, {{LLONG_MAX, -1e300, 1e-300}})},
        {"committed: the lines are gone", {incluida(a), emCurso(1234), desfecho(1234, true)}, lancado(estado({}, 8), 1234)},
        {"rolled back: the lines stay, nothing in flight",
         {incluida(a), emCurso(1234), desfecho(1234, false)},
         estado({a}, 8)},
        {"the outcome of another number settles nothing",
         {incluida(a), emCurso(1234), desfecho(1233, true)},
         emVoo(estado({a}, 8), 1234)},
        {"an outcome with nothing in flight is skipped", {incluida(a), desfecho(5, true)}, estado({a}, 8)},
        {"lines typed after a posting rolled back, then a second one committed",
         {incluida(a), emCurso(10), desfecho(10, false), incluida(b), emCurso(11), desfecho(11, true), incluida(c)},
         lancado(estado({c}, 3), 11)},
    };
}

TEST(Diario, CodificaLeEReproduz) {
    for (const CasoReproducao& caso : casosReproducao()) {
        SCOPED_TRACE(caso.descricao);
        // The accented computer name makes the byte count differ from the character count, and the
        // empty operator gives a count of zero, so each case also tests both in the header.
        const QByteArray bytes = journal(cabecalho("CAIXA-Ç", ""), caso.registros);
        const Leitura l = diario::ler(bytes);
        ASSERT_EQ(l.situacao, Situacao::Ok) << l.erro.toStdString();
        EXPECT_TRUE(l.erro.isEmpty());
        EXPECT_EQ(l.cabecalho.versao, diario::kVersaoFormato);
        EXPECT_EQ(l.cabecalho.computador, u8("CAIXA-Ç"));
        EXPECT_EQ(l.cabecalho.operador, QString());
        EXPECT_EQ(l.cabecalho.criado, 1765700000000);
        // A whole journal must be valid to its last byte, as this is the offset from which a
        // damaged file would be cut.
        EXPECT_EQ(l.bytesValidos, bytes.size());
        EXPECT_EQ(l.registros, caso.registros);

        // Replay works on the records read back from bytes, not on caso.registros, so a value lost
        // in encoding would show here as well.
        const Estado e = diario::reproduzir(l.registros);
        EXPECT_EQ(e.temEscolhas, caso.esperado.temEscolhas);
        EXPECT_EQ(e.RgBalanco, caso.esperado.RgBalanco);
        EXPECT_EQ(e.RGAjustar, caso.esperado.RGAjustar);
        EXPECT_EQ(e.RGTipo, caso.esperado.RGTipo);
        EXPECT_EQ(e.temOpcoes, caso.esperado.temOpcoes);
        EXPECT_EQ(e.opcoes, caso.esperado.opcoes);
        EXPECT_EQ(e.linhas, caso.esperado.linhas);
        EXPECT_EQ(e.ultimo, caso.esperado.ultimo);
        EXPECT_EQ(e.emCurso, caso.esperado.emCurso);
        EXPECT_EQ(e.lancado, caso.esperado.lancado);
    }
}

// The bytes another build must be able to read: little-endian fields,
// UTF-8 texts with a byte count, the IEEE CRC.
TEST(Diario, BytesDoFormato) {
    // The time has eight different bytes, so a wrong byte order cannot go unnoticed. Version 1
    // headers carry no database, hence the empty last field and nothing for it in the expected
    // bytes. Lengths are given by hand because the data holds NULs, and literals are split where a
    // following hex digit would join the escape: \x00 and 7 would become \x007.
    const QByteArray cab = diario::codificar(Cabecalho{1, u8("PÇ"), u8("7"), 0x0102030405060708, {}});
    const QByteArray carga = QByteArray("BRJ1\x01\x00", 6) + QByteArray("\x03\x00\x00\x00P\xc3\x87", 7) +
                             QByteArray(
                                 "\x01\x00\x00\x00"
                                 "7",
                                 5) +
                             QByteArray("\x08\x07\x06\x05\x04\x03\x02\x01", 8);
    EXPECT_EQ(cab, moldura(carga));
    EXPECT_EQ(crcBitABit("123456789"), 0xCBF43926u);  // the check value of CRC-32/IEEE

    // A posting in flight: number, operator, movement code, then each item's
    // product and the two changes as IEEE doubles.
    const QByteArray voo = QByteArray("\x07", 1) + QByteArray("\x07\x00\x00\x00\x00\x00\x00\x00", 8) +
                           QByteArray("\xd2\x04\x00\x00", 4) + QByteArray("\x02\x00\x00\x00"
                                                                          "42",
                                                                          6) +
                           QByteArray("\x01\x00\x00\x00=", 5) + QByteArray("\x01\x00\x00\x00", 4) +
                           QByteArray("\x6f\x00\x00\x00\x00\x00\x00\x00", 8) +
                           QByteArray("\x00\x00\x00\x00\x00\x00\xf8\x3f", 8) +  // 1.5
                           QByteArray("\x00\x00\x00\x00\x00\x00\x04\xc0", 8);   // -2.5
    // Read in order: type 7, time 7, number 1234 as D2 04 00 00, the text "42" with its count 2,
    // the text "=" with its count 1, one item, product 111 as 6F, then the doubles. 1.5 is
    // 0x3FF8000000000000 and -2.5 is 0xC004000000000000, both low byte first.
    EXPECT_EQ(diario::codificar(emCurso(1234, {{111, 1.5, -2.5}})), moldura(voo));

    // A quantity: line, text; from version 4 on, a flag for the team device
    // it was made for and, when set, the device's id, name, scan number and
    // the units it gave the line.
    const QByteArray quantidadeV3("\x05\xfe\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x02\x00\x00\x00\xc3\xa9", 19);
    // Negative values show the widths in two's complement: the time -2 is FE and seven FF, the
    // line -1 is four FF. The one character é takes two bytes, so its count is 2. In all 1 + 8 + 4
    // + 4 + 2 = 19 bytes.
    EXPECT_EQ(diario::codificar(quantidade(-1, "é", -2), 3), moldura(quantidadeV3));
    // The default version writes the flag even when no device is set, so the payload grows by one
    // zero byte.
    EXPECT_EQ(diario::codificar(quantidade(-1, "é", -2)), moldura(quantidadeV3 + QByteArray("\x00", 1)));
    // With a device set, the flag becomes 1 and 29 more bytes follow: 4 + 2 for the id, 4 + 3 for
    // the name, 8 for the scan number and 8 for the units.
    Registro daEquipe = quantidade(-1, "é", -2);
    daEquipe.dispositivo = u8("d1");
    daEquipe.nome = u8("Ana");
    daEquipe.seq = 7;
    daEquipe.parcela = 1.5;
    EXPECT_EQ(diario::codificar(daEquipe),
              moldura(quantidadeV3 + QByteArray("\x01\x02\x00\x00\x00"
                                                "d1\x03\x00\x00\x00"
                                                "Ana\x07\x00\x00\x00\x00\x00\x00\x00"
                                                "\x00\x00\x00\x00\x00\x00\xf8\x3f",
                                                30)));
}

// ---- damage ----

TEST(Diario, RegistroFinalCortadoEmCadaPonto) {
    const std::vector<Registro> rs = {escolhas(0, 1, 2), incluida(todasAcentuadas()), quantidade(0, "3")};
    const QByteArray inteiro = journal(cabecalho(), rs);
    // End of the second record. It is worked out from the size of the last frame, so the test
    // needs no fixed offsets if the format grows.
    const qsizetype fimBom = inteiro.size() - diario::codificar(rs.back()).size();
    // Starts one byte past the good end and stops one short of the whole file, so the cuts fall in
    // the length, the CRC and the payload of the last frame. Each must give the same result: two
    // records kept and the damage reported at fimBom.
    for (qsizetype corte = fimBom + 1; corte < inteiro.size(); ++corte) {
        SCOPED_TRACE(corte);
        const Leitura l = diario::ler(inteiro.left(corte));
        ASSERT_EQ(l.situacao, Situacao::Danificado);
        EXPECT_EQ(l.bytesValidos, fimBom);
        EXPECT_EQ(l.registros, std::vector<Registro>(rs.begin(), rs.end() - 1));
        EXPECT_EQ(l.cabecalho.operador, u8("42"));
        // The message counts the records recovered, here in the plural. The next test, with a
        // single record left, checks the singular wording.
        EXPECT_EQ(l.erro, u8("O arquivo de recuperação está danificado a partir do byte %1; "
                             "foram recuperados os 2 registros anteriores.")
                              .arg(fimBom));
    }
    // Cut exactly at a frame's end: nothing torn.
    const Leitura l = diario::ler(inteiro.left(fimBom));
    EXPECT_EQ(l.situacao, Situacao::Ok);
    EXPECT_EQ(l.registros.size(), 2u);
}

TEST(Diario, ByteTrocadoNoMeio) {
    const std::vector<Registro> rs = {opcoes(1), quantidade(0, "12,5"), limpa()};
    const QByteArray inteiro = journal(cabecalho(), rs);
    // Offset of the second frame: the header frame plus the first record's frame.
    const qsizetype inicio = diario::codificar(cabecalho()).size() + diario::codificar(rs[0]).size();
    const qsizetype fim = inicio + diario::codificar(rs[1]).size();
    // Every byte of the middle frame: its length, its CRC, its payload.
    for (qsizetype i = inicio; i < fim; ++i) {
        // The lowest and the highest bit of each byte. In the length they do different harm: the
        // payload here is 22 bytes, so the first mask on its low byte claims 23 and pulls in a
        // byte of the next frame, while the second on its high byte claims more than 2 GiB.
        for (const char mascara : {'\x01', '\x80'}) {
            SCOPED_TRACE(testing::Message() << "byte " << i << " mask " << int(quint8(mascara)));
            QByteArray b = inteiro;
            b[i] = char(b[i] ^ mascara);
            const Leitura l = diario::ler(b);
            ASSERT_EQ(l.situacao, Situacao::Danificado);
            EXPECT_EQ(l.bytesValidos, inicio);
            // The third record is whole but is not recovered: reading stops at the first bad
            // frame. Replaying it after a gap could apply positions to the wrong lines.
            EXPECT_EQ(l.registros, std::vector<Registro>{rs[0]});
            EXPECT_EQ(l.erro, u8("O arquivo de recuperação está danificado a partir do byte %1; "
                                 "foi recuperado o único registro anterior.")
                                  .arg(inicio));
        }
    }
}

// Frames with a right CRC whose payload is still not a record.
TEST(Diario, CargaQueNaoEhRegistro) {
    // The time 1 as eight bytes and, below, the int 2 as four, little-endian like the format. The
    // cases join them to a type byte to build payloads by hand.
    const QByteArray momento("\x01\x00\x00\x00\x00\x00\x00\x00", 8);
    const QByteArray i32("\x02\x00\x00\x00", 4);
    struct Caso {
        const char* descricao;
        QByteArray carga;
    };
    // The payloads are a field short, a byte too long, of a type that does not fit, or hold a text
    // count larger than what is left. A record must use up its payload exactly: an Incluida holds
    // 12 texts, so 44 or 52 zero bytes, 11 or 13 empty texts, are both refused.
    const Caso casos[] = {
        {"empty payload", QByteArray()},
        {"type 0", QByteArray(1, '\0') + momento},
        {"type 7", QByteArray(1, '\x07') + momento},
        {"type 255", QByteArray(1, '\xff') + momento},
        {"time cut short", QByteArray(1, '\x06') + momento.left(7)},
        {"Limpa with a byte left over", QByteArray(1, '\x06') + momento + 'x'},
        {"Escolhas with two ints", QByteArray(1, '\x01') + momento + i32 + i32},
        {"Escolhas with a byte left over", QByteArray(1, '\x01') + momento + i32 + i32 + i32 + 'x'},
        {"Opcoes without its byte", QByteArray(1, '\x02') + momento},
        {"Removida with a short int", QByteArray(1, '\x04') + momento + i32.left(3)},
        {"Quantidade without its text", QByteArray(1, '\x05') + momento + i32},
        {"Quantidade text longer than the payload", QByteArray(1, '\x05') + momento + i32 +
                                                        QByteArray("\x05\x00\x00\x00"
                                                                   "abc",
                                                                   7)},
        {"Quantidade text count 4 GiB", QByteArray(1, '\x05') + momento + i32 +
                                            QByteArray("\xff\xff\xff\xff"
                                                       "abc",
                                                       7)},
        {"Incluida with 11 texts", QByteArray(1, '\x03') + momento + QByteArray(11 * 4, '\0')},
        {"Incluida with 13 texts", QByteArray(1, '\x03') + momento + QByteArray(13 * 4, '\0')},
    };
    const QByteArray antes = journal(cabecalho(), {limpa()});
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.descricao);
        // The bad frame stands between two good ones. The first must survive and the last must not
        // be read, although the length of the bad frame would lead straight to it.
        const Leitura l = diario::ler(antes + moldura(caso.carga) + diario::codificar(limpa()));
        ASSERT_EQ(l.situacao, Situacao::Danificado);
        EXPECT_EQ(l.bytesValidos, antes.size());
        EXPECT_EQ(l.registros.size(), 1u);
    }
    // The same frame builder with a right payload: the cases above fail for their payload only.
    EXPECT_EQ(diario::ler(antes + moldura(QByteArray(1, '\x06') + momento)).situacao, Situacao::Ok);
}

// Files with no journal of this build in them: nothing is read.
TEST(Diario, ArquivoQueNaoSeLe) {
    const QString naoEhDiario = u8("O arquivo de recuperação não é um diário do Brelmok.");
    const QString versaoNova = u8("O arquivo de recuperação foi gravado por uma versão mais nova do programa (formato %1) e "
                                  "não foi lido.")
                                   .arg(diario::kVersaoFormato + 1);
    Cabecalho novo = cabecalho();
    // One above the current version, so the test holds when the format number is raised.
    novo.versao = diario::kVersaoFormato + 1;
    QByteArray magiaErrada = diario::codificar(cabecalho());
    // Drops the length and CRC to reach the payload, which starts with the four magic bytes. The
    // frame is rebuilt with a right CRC after the change, so that the magic alone is what fails.
    QByteArray cargaErrada = magiaErrada.mid(8);
    cargaErrada[3] = '2';
    magiaErrada = moldura(cargaErrada);
    QByteArray cargaVersao0 = diario::codificar(cabecalho()).mid(8);
    // Low byte of the version, which follows the magic. The high byte is already zero for versions
    // below 256, so the header now says format 0.
    cargaVersao0[4] = '\0';
    QByteArray aleatorio;
    quint32 x = 12345;
    // A linear congruential generator with a fixed seed: the same 4096 bytes on each run, so a
    // failure can be repeated. The arithmetic wraps in 32 bits and the top byte is taken, as the
    // low bits of such a generator have short periods.
    for (int i = 0; i < 4096; ++i) aleatorio.append(char((x = x * 1103515245u + 12345u) >> 24));
    const QByteArray cab = diario::codificar(cabecalho());
    QByteArray cabCrcErrado = cab;
    // Bytes 4 to 7 hold the CRC, so this spoils the checksum and leaves the length and the payload
    // right.
    cabCrcErrado[5] = char(cabCrcErrado[5] ^ 1);

    struct Caso {
        const char* descricao;
        QByteArray bytes;
        Situacao situacao;
        QString erro;
    };
    // Damage in the header differs from damage in a record: with no header there is nothing to
    // recover, so the result is Invalido with zero valid bytes, not Danificado. The last case has
    // a meaningless length and CRC before the magic and a newer version: it must still be told
    // apart as VersaoNova, since a later format may frame its data differently.
    const std::vector<Caso> casos = {
        {"empty file", QByteArray(), Situacao::Vazio, QString()},
        {"random bytes", aleatorio, Situacao::Invalido, naoEhDiario},
        {"text", QByteArray("codigo|quantidade\r\n123|4\r\n"), Situacao::Invalido, naoEhDiario},
        {"wrong magic, right CRC", magiaErrada, Situacao::Invalido, naoEhDiario},
        {"format 0", moldura(cargaVersao0), Situacao::Invalido, naoEhDiario},
        {"header cut short", cab.left(cab.size() - 1), Situacao::Invalido, naoEhDiario},
        {"header shorter than its frame", cab.left(5), Situacao::Invalido, naoEhDiario},
        {"header CRC wrong", cabCrcErrado + diario::codificar(limpa()), Situacao::Invalido, naoEhDiario},
        {"header with a byte left over", moldura(cab.mid(8) + 'x'), Situacao::Invalido, naoEhDiario},
        {"header length 4 GiB", QByteArray("\xff\xff\xff\xff") + cab.mid(4), Situacao::Invalido, naoEhDiario},
        {"a newer build's journal", journal(novo, {limpa(), opcoes(1)}), Situacao::VersaoNova, versaoNova},
        {"a newer build's header alone, its frame unknown", QByteArray(8, '\xff') + QByteArray("BRJ1", 4) + char(diario::kVersaoFormato + 1) + '\0',
         Situacao::VersaoNova, versaoNova},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.descricao);
        const Leitura l = diario::ler(caso.bytes);
        EXPECT_EQ(l.situacao, caso.situacao);
        EXPECT_EQ(l.erro, caso.erro);
        EXPECT_TRUE(l.registros.empty());
        EXPECT_EQ(l.bytesValidos, 0);
    }
}

TEST(Diario, ComprimentoEnormeNumRegistro) {
    const QByteArray antes = journal(cabecalho(), {opcoes(3)});
    // Lengths that break careless bounds checks: as signed 32-bit values the first is -1 and the
    // third is negative, and adding the 8 frame bytes to the second overflows. The last is a
    // plausible size, 1048576, but just 64 bytes follow.
    for (const quint32 n : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 1u << 20}) {
        SCOPED_TRACE(n);
        QByteArray b = antes;
        poeU32(b, n);
        poeU32(b, 0);
        b += QByteArray(64, 'x');
        const Leitura l = diario::ler(b);
        EXPECT_EQ(l.situacao, Situacao::Danificado);
        EXPECT_EQ(l.bytesValidos, antes.size());
        EXPECT_EQ(l.registros, std::vector<Registro>{opcoes(3)});
    }
}

// ---- the file ----

QByteArray conteudo(const QString& caminho) {
    QFile f(caminho);
    // A file that cannot be opened gives the same empty result as an empty one, so a comparison
    // with expected bytes fails in either case.
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}
// Returns void because the fatal ASSERT macros of gtest need it. A failure here leaves this
// function but not the test that called it.
void gravarArquivo(const QString& caminho, const QByteArray& b) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(b), b.size());
}
mode_t modo(const QString& caminho) {
    struct stat st {};
    // Zero when stat fails, a value that none of the expected modes has.
    if (::stat(QFile::encodeName(caminho).constData(), &st) != 0) return 0;
    // Drops the file type bits and keeps the permissions with setuid, setgid and sticky, so an
    // unexpected special bit also fails the comparison.
    return st.st_mode & 07777;
}

// Each test gets its own temporary folder, removed with the fixture. The folder from pasta() does
// not exist at the start: tests that plant a file create it first, the others leave that to
// abrir().
class DiarioEscritor : public testing::Test {
protected:
    QTemporaryDir tmp;
    QString pasta() const { return tmp.filePath(QStringLiteral("recuperacao")); }
    QString arquivo(const char* op = "42") const {
        return diario::caminhoDiario(pasta(), u8("CAIXA-01"), u8(op), u8(kBanco));
    }
};

TEST_F(DiarioEscritor, CriaPastaEArquivoSoDoDonoEAcrescenta) {
    // The umask belongs to the whole process, so it is put back right after the open. With 0
    // nothing is masked off, and a file made with the usual 0666 would show up as such.
    const mode_t antes = ::umask(0);  // the widest umask: the modes must not come from it
    diario::Escritor w;
    w.abrir(arquivo(), cabecalho());
    ::umask(antes);
    EXPECT_TRUE(w.aberto());
    EXPECT_EQ(w.caminho(), arquivo());
    EXPECT_EQ(modo(pasta()), mode_t(0700));
    EXPECT_EQ(modo(arquivo()), mode_t(0600));
    EXPECT_EQ(conteudo(arquivo()), diario::codificar(cabecalho()));
    EXPECT_FALSE(w.pendente());

    const std::vector<Registro> rs = {escolhas(0, 1, 2), incluida(todasAcentuadas()), quantidade(0, "5")};
    for (const Registro& r : rs) w.gravar(r);
    // pendente() means written but not yet synced: gravar() sets it, and sincronizar() clears it
    // without closing the file.
    EXPECT_TRUE(w.pendente());
    w.sincronizar();
    EXPECT_FALSE(w.pendente());
    EXPECT_EQ(conteudo(arquivo()), journal(cabecalho(), rs));  // each record on disk as soon as written
    w.fechar();
    EXPECT_FALSE(w.aberto());
}

TEST_F(DiarioEscritor, ArquivoExistenteFicaSoDoDono) {
    ASSERT_TRUE(QDir().mkpath(pasta()));
    gravarArquivo(arquivo(), journal(cabecalho(), {limpa()}));
    // Set explicitly, since the mode QFile creates depends on the umask. abrir() must tighten a
    // file it finds, not just one it creates.
    ASSERT_EQ(::chmod(QFile::encodeName(arquivo()).constData(), 0644), 0);
    diario::Escritor w;
    w.abrir(arquivo(), cabecalho());
    EXPECT_EQ(modo(arquivo()), mode_t(0600));
}

TEST_F(DiarioEscritor, ReabreMesmoOperadorGuardaOsRegistros) {
    const std::vector<Registro> primeiros = {opcoes(0x0F), incluida(celulas("1"))};
    {
        diario::Escritor w;
        w.abrir(arquivo(), cabecalho());
        for (const Registro& r : primeiros) w.gravar(r);
    }  // closed by the destructor, synced
    Cabecalho outraHora = cabecalho();
    outraHora.criado = 1;  // a later session: the file's own header stays
    diario::Escritor w;
    w.abrir(arquivo(), outraHora);
    w.gravar(removida(0));
    w.fechar();
    const Leitura l = diario::ler(conteudo(arquivo()));
    ASSERT_EQ(l.situacao, Situacao::Ok);
    EXPECT_EQ(l.cabecalho.criado, cabecalho().criado);
    EXPECT_EQ(l.registros, (std::vector<Registro>{opcoes(0x0F), incluida(celulas("1")), removida(0)}));
}

TEST_F(DiarioEscritor, ReabreCortaORaboDanificado) {
    const QByteArray bom = journal(cabecalho(), {incluida(celulas("1")), incluida(celulas("2"))});
    // Eight frame bytes and two of the payload: a write that stopped partway.
    const QByteArray torn = diario::codificar(quantidade(0, "9")).left(10);
    QByteArray trocado = diario::codificar(limpa());
    // Index 9 is the second payload byte, the low byte of the time, so the type and the length
    // stay right and the CRC is what catches it.
    trocado[9] = char(trocado[9] ^ 0x40);
    // Three kinds of tail: a torn frame, a bad frame followed by a good one, and fewer bytes than
    // a length and CRC need. The good frame after the bad one is cut too, otherwise new records
    // would be appended behind damage and never be read.
    for (const QByteArray& rabo : {torn, trocado + diario::codificar(limpa()), QByteArray(3, '\0')}) {
        SCOPED_TRACE(rabo.toHex().toStdString());
        ASSERT_TRUE(QDir().mkpath(pasta()));
        gravarArquivo(arquivo(), bom + rabo);
        diario::Escritor w;
        w.abrir(arquivo(), cabecalho());
        EXPECT_EQ(conteudo(arquivo()), bom);  // cut as soon as opened
        // Appending after the cut shows that the write position moved back with the end of the
        // file. A position left at the old end would put a gap before this record.
        w.gravar(removida(0));
        w.fechar();
        const Leitura l = diario::ler(conteudo(arquivo()));
        ASSERT_EQ(l.situacao, Situacao::Ok);
        EXPECT_EQ(l.registros, (std::vector<Registro>{incluida(celulas("1")), incluida(celulas("2")), removida(0)}));
    }
}

TEST_F(DiarioEscritor, OutroOperadorOuOutroComputador) {
    // Two operators on one computer: two files, each kept.
    ASSERT_NE(arquivo("42"), arquivo("43"));
    {
        // Both writers are open at once in one process, which works because each operator has a
        // separate path.
        diario::Escritor a, b;
        a.abrir(arquivo("42"), cabecalho("CAIXA-01", "42"));
        b.abrir(arquivo("43"), cabecalho("CAIXA-01", "43"));
        a.gravar(opcoes(1));
        b.gravar(opcoes(2));
    }
    EXPECT_EQ(diario::ler(conteudo(arquivo("42"))).registros, std::vector<Registro>{opcoes(1)});
    EXPECT_EQ(diario::ler(conteudo(arquivo("43"))).registros, std::vector<Registro>{opcoes(2)});

    // A file holding someone else's journal, or nothing readable: a fresh header.
    struct Caso {
        const char* descricao;
        QByteArray antes;
    };
    // The files are planted under the path of operator 42 on CAIXA-01, so the header disagrees
    // with the name. These contents are replaced, unlike a newer format or another database, which
    // abrir() refuses without touching the file.
    const Caso casos[] = {
        {"another operator", journal(cabecalho("CAIXA-01", "7"), {incluida(celulas("1"))})},
        {"another computer", journal(cabecalho("CAIXA-02", "42"), {incluida(celulas("1"))})},
        {"not a journal", QByteArray("lixo")},
        {"empty", QByteArray()},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.descricao);
        gravarArquivo(arquivo(), caso.antes);
        diario::Escritor w;
        w.abrir(arquivo(), cabecalho());
        EXPECT_EQ(conteudo(arquivo()), diario::codificar(cabecalho()));
    }
}

TEST_F(DiarioEscritor, DiarioDeVersaoNovaFicaIntacto) {
    Cabecalho novo = cabecalho();
    novo.versao = diario::kVersaoFormato + 1;
    // The tail is not a valid frame. If abrir() handled this file as a damaged one it would cut
    // the tail, so the comparison at the end covers that as well.
    const QByteArray antes = journal(novo, {incluida(celulas("1"))}) + "resto de um formato novo";
    ASSERT_TRUE(QDir().mkpath(pasta()));
    gravarArquivo(arquivo(), antes);
    diario::Escritor w;
    try {
        w.abrir(arquivo(), cabecalho());
        // Reached just when nothing was thrown. It does not stop the test, so the checks after the
        // catch still run and show what became of the file.
        ADD_FAILURE() << "opened a newer build's journal";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(u8(e.what()), u8("O arquivo de recuperação foi gravado por uma versão mais nova do programa "
                                   "(formato %1) e não foi lido.")
                                    .arg(diario::kVersaoFormato + 1));
    }
    EXPECT_FALSE(w.aberto());
    EXPECT_EQ(conteudo(arquivo()), antes);
}

TEST_F(DiarioEscritor, EsvaziarDeixaSoOCabecalho) {
    diario::Escritor w;
    w.abrir(arquivo(), cabecalho());
    w.gravar(incluida(celulas("1")));
    w.gravar(quantidade(0, "2"));
    // Leaves nothing pending, so the shorter file needs no separate sincronizar(). The writer
    // stays open, and the next record follows the header directly.
    w.esvaziar();
    EXPECT_FALSE(w.pendente());
    EXPECT_EQ(conteudo(arquivo()), diario::codificar(cabecalho()));
    w.gravar(limpa());  // and goes on after it
    w.fechar();
    EXPECT_EQ(conteudo(arquivo()), journal(cabecalho(), {limpa()}));

    // Emptied after a reopen: the header read from the file is the one kept.
    w.abrir(arquivo(), cabecalho());
    // The same writer object is used again after fechar(). The file now holds two records, the one
    // kept from before and this one, and emptying must drop both.
    w.gravar(limpa());
    w.esvaziar();
    EXPECT_EQ(conteudo(arquivo()), diario::codificar(cabecalho()));
}

TEST_F(DiarioEscritor, ErroDeEscritaNomeiaOArquivo) {
    // Opening a folder for writing fails whatever the user's rights, whereas a test based on a
    // read-only mode would not fail for root.
    ASSERT_TRUE(QDir().mkpath(arquivo()));  // a folder where the file should be
    diario::Escritor w;
    try {
        w.abrir(arquivo(), cabecalho());
        ADD_FAILURE() << "opened a folder";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(u8(e.what()).contains(arquivo())) << e.what();
    }
    EXPECT_FALSE(w.aberto());
    // After a failed open the writer has no file, and gravar() must throw rather than lose the
    // record in silence.
    EXPECT_THROW(w.gravar(limpa()), std::runtime_error);
}

TEST(Diario, CaminhoDiario) {
    struct Caso {
        const char* computador;
        const char* operador;
        const char* nome;
    };
    // Accented letters become plain ones, and spaces, dots and slashes are dropped, while hyphens
    // and underscores stay: "../../etc/x" becomes "etcx" and cannot lead out of the folder. A part
    // with nothing left, such as "..", becomes "_", so the name keeps its shape.
    const Caso casos[] = {
        {"CAIXA-01", "42", "ajuste-CAIXA-01-42"},
        {"Balcão São João", "7", "ajuste-BalcaoSaoJoao-7"},
        {"../../etc/x", "a/b", "ajuste-etcx-ab"},
        {"pc_1.loja", "..", "ajuste-pc_1loja-_"},
        {"", "", "ajuste-_-_"},
    };
    const QString p = QStringLiteral("/var/tmp/p/");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.computador);
        EXPECT_EQ(diario::caminhoDiarioSemBanco(QStringLiteral("/var/tmp/p"), u8(c.computador), u8(c.operador)),
                  p + u8(c.nome) + QStringLiteral(".diario"));
        const QString comBanco = diario::caminhoDiario(QStringLiteral("/var/tmp/p"), u8(c.computador), u8(c.operador), u8(kBanco));
        // With a database the name gains 16 lowercase hex digits before the extension. The fixed
        // part is escaped because it holds characters that may have a meaning in a pattern.
        EXPECT_TRUE(QRegularExpression(QRegularExpression::escape(p + u8(c.nome)) + QStringLiteral("-[0-9a-f]{16}\\.diario"))
                        .match(comBanco)
                        .hasMatch())
            << comBanco.toStdString();
    }
    // One name per database, whatever a path's separators or a server's password would do.
    const auto nome = [](const char* banco) {
        return diario::caminhoDiario(QStringLiteral("/p"), u8("CAIXA-01"), u8("42"), u8(banco));
    };
    // The same text must give the same name each time, or a later session would not find its
    // journal. Two databases with the same file name in different folders, or with one name a
    // prefix of the other, must differ, and the path itself must not be readable in the result.
    EXPECT_EQ(nome("sqlite:/srv/loja/loja.db"), nome("sqlite:/srv/loja/loja.db"));
    EXPECT_NE(nome("sqlite:/srv/loja/loja.db"), nome("sqlite:/srv/teste/loja.db"));
    EXPECT_NE(nome("sqlserver:srv/loja"), nome("sqlserver:srv/loja2"));
    EXPECT_FALSE(nome("sqlite:/srv/loja/loja.db").contains(QStringLiteral("srv")));
}

// A journal of an earlier build (format 1, no database in its header) still
// reads, with an empty database; a header with one keeps it.
TEST(Diario, CabecalhoComESemBanco) {
    // The database is filled in on purpose: encoding for version 1 must leave it out, so it comes
    // back empty instead of as "ignorado".
    Cabecalho antigo{1, u8("CAIXA-01"), u8("42"), 1765700000000, u8("ignorado")};
    const std::vector<Registro> rs = {escolhas(0, 1, 2), incluida(celulas("7"))};
    Leitura l = diario::ler(journal(antigo, rs));
    ASSERT_EQ(l.situacao, Situacao::Ok);
    EXPECT_EQ(l.cabecalho.versao, 1);
    EXPECT_EQ(l.cabecalho.banco, QString());
    EXPECT_EQ(l.registros, rs);
    l = diario::ler(journal(cabecalho(), rs));
    ASSERT_EQ(l.situacao, Situacao::Ok);
    EXPECT_EQ(l.cabecalho.banco, u8(kBanco));
}

// One session holds the file: a second one (another window, even in the same
// process) is refused without a byte changed, and gets it once the first
// closes; unrelated opens and closes of the file do not release it.
TEST_F(DiarioEscritor, UmaSessaoPorArquivo) {
    diario::Escritor primeira;
    primeira.abrir(arquivo(), cabecalho());
    primeira.gravar(incluida(celulas("1")));
    primeira.sincronizar();
    const QByteArray antes = conteudo(arquivo());
    // With POSIX record locks, closing any descriptor of a file drops the process's locks on it.
    // Opening and closing the file here would expose a reservation that depends on them.
    for (int i = 0; i < 3; ++i) {
        QFile outra(arquivo());
        ASSERT_TRUE(outra.open(QIODevice::ReadOnly));
        outra.readAll();
    }
    diario::Escritor segunda;
    // A taken file makes reservar() return false, while abrir() below reports the same thing by
    // throwing.
    EXPECT_FALSE(segunda.reservar(arquivo()));
    EXPECT_FALSE(segunda.reservado());
    EXPECT_THROW(segunda.abrir(arquivo(), cabecalho()), std::runtime_error);
    EXPECT_EQ(conteudo(arquivo()), antes);
    primeira.fechar();
    // The steps that abrir() otherwise covers in one call: reservar() takes the file and makes its
    // bytes available through conteudo(), and iniciar() makes it writable. Between the two a
    // caller can look at the old journal, and gravar() throws.
    ASSERT_TRUE(segunda.reservar(arquivo()));
    EXPECT_EQ(segunda.conteudo(), antes);
    EXPECT_FALSE(segunda.aberto());  // reserved, not yet written
    EXPECT_THROW(segunda.gravar(limpa()), std::runtime_error);
    // The header matches the one in the file, so the record of the first session is kept.
    segunda.iniciar(cabecalho());
    EXPECT_EQ(diario::ler(conteudo(arquivo())).registros, std::vector<Registro>{incluida(celulas("1"))});
}

// A file whose header names another database is left as it is.
TEST_F(DiarioEscritor, DiarioDeOutroBancoNaoEAlterado) {
    Cabecalho outro = cabecalho();
    // The path still comes from kBanco, so the file is found under the expected name and the
    // header alone gives the mismatch away.
    outro.banco = u8("sqlite:/srv/teste/loja.db");
    ASSERT_TRUE(QDir().mkpath(pasta()));
    const QByteArray bytes = journal(outro, {incluida(celulas("1"))});
    gravarArquivo(arquivo(), bytes);
    diario::Escritor w;
    try {
        w.abrir(arquivo(), cabecalho());
        ADD_FAILURE() << "opened another database's journal";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(u8(e.what()).contains(u8("outro banco de dados"))) << e.what();
    }
    // A refused open must also give up the reservation, or the file would stay blocked for other
    // sessions as long as this writer exists.
    EXPECT_FALSE(w.reservado());
    EXPECT_EQ(conteudo(arquivo()), bytes);
}

}  // namespace
