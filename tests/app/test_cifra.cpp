#include "app/cifra.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using brelmok::app::chaveCriptografia;
using brelmok::app::chaveCriptografiaPadrao;
using brelmok::app::caracteresNaoCifraveis;
using brelmok::app::criptografar;
using brelmok::app::ErroCifra;

namespace {

brelmok::app::SorteioDeslocamento fixo(int d) {
    return [d] { return d; };
}

// The Windows-1252 characters of the bytes primeiro..ultimo.
QString de1252(int primeiro, int ultimo) {
    QByteArray b;
    for (int c = primeiro; c <= ultimo; ++c) b += char(c);
    return QStringDecoder("windows-1252").decode(b);
}

QString todosOsCodigos() { return de1252(1, 254); }

}  // namespace

// Known answers, worked out by hand from the algorithm: a round trip alone
// would not notice a modulus of 256 or a key that starts at its second
// character, since both directions would share the mistake.
TEST(Cifra, RespostasConhecidas) {
    struct Caso {
        QString origem;
        int deslocamento;
        QString chave;
        const char* esperado;
    } casos[] = {
        // (65+250) mod 255 = 60, xor 'K'; then chained offsets; the key wraps at the 4th character.
        {QStringLiteral("Az~!"), 250, QStringLiteral("KEY"), "fa77b46ac0"},
        // the extreme codes with the largest offset
        {QString::fromLatin1("\x01\xfe"), 255, QStringLiteral("KEY"), "ff4a0c"},
        // the compiled key: files already written depend on it
        {QStringLiteral("Provider=SQLite;Data Source=/tmp/x.db"), 0x3c, chaveCriptografiaPadrao(),
         "3cd60731e20959ec1510293fba71d57ff57dee5aee4df5518aa65ee360d818c476ea3b5ff064"},
        // the euro sign is byte 0x80 of Windows-1252: 0x80 xor 'K' = 0xcb
        {QStringLiteral("€"), 0, QStringLiteral("KEY"), "00cb"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(criptografar("C", c.origem, c.chave, fixo(c.deslocamento)), QLatin1String(c.esperado)) << c.esperado;
        EXPECT_EQ(criptografar("D", QLatin1String(c.esperado), c.chave), c.origem) << c.esperado;
    }
}

// Every Windows-1252 code 1..254 under every first offset 0..255, alone and
// chained in one text longer than the key.
TEST(Cifra, IdaEVoltaParaTodoCodigoETodoDeslocamento) {
    const QString longo = todosOsCodigos();
    ASSERT_EQ(longo.size(), 254);
    for (int d = 0; d <= 255; ++d) {
        for (int c = 1; c <= 254; ++c) {
            const QString um = longo.mid(c - 1, 1);
            const QString cifrado = criptografar("C", um, chaveCriptografiaPadrao(), fixo(d));
            ASSERT_EQ(cifrado.size(), 4) << "código " << c;
            ASSERT_EQ(criptografar("D", cifrado), um) << "código " << c << " deslocamento " << d;
        }
        const QString cifrado = criptografar("C", longo, chaveCriptografiaPadrao(), fixo(d));
        ASSERT_EQ(cifrado.size(), 2 + 2 * longo.size());
        ASSERT_EQ(cifrado.left(2), QString::asprintf("%02x", d));
        ASSERT_EQ(criptografar("D", cifrado), longo) << "deslocamento " << d;
        // Hexadecimal digits are read in either case.
        ASSERT_EQ(criptografar("D", cifrado.toUpper()), longo) << "deslocamento " << d;
    }
}

// Texts of Windows-1252 characters beyond ASCII. Byte 0xFF (ÿ) deciphers as
// NUL behind an offset of 255, so the cipher must step over that offset.
TEST(Cifra, IdaEVoltaDeTextosWindows1252) {
    const QString textos[] = {
        QStringLiteral("senha€"),
        QStringLiteral("ação"),
        QStringLiteral("ÿ"),
        QStringLiteral("ÿÿÿ"),
        QStringLiteral("Provider=SQLOLEDB.1;Password=€ŠŽšžŸ‰;User ID=joão;Data Source=srv\\açúcar"),
        de1252(1, 255),
        de1252(1, 255).repeated(3),
    };
    for (const QString& t : textos) {
        for (int d = 0; d <= 255; ++d) {
            const QString cifrado = criptografar("C", t, chaveCriptografiaPadrao(), fixo(d));
            ASSERT_EQ(cifrado.size(), 2 + 2 * t.size());
            ASSERT_TRUE(criptografar("D", cifrado) == t) << "deslocamento " << d;
        }
    }
    // "ÿ" is taken by the next offset when 255 is drawn.
    EXPECT_EQ(criptografar("C", QStringLiteral("ÿ"), chaveCriptografiaPadrao(), fixo(255)).left(2), "00");
}

// The cipher refuses a character it would change rather than store a "?".
TEST(Cifra, CaracteresForaDoWindows1252SaoRecusados) {
    struct Caso {
        QString texto;
        QString fora;
    } casos[] = {
        {QStringLiteral("senhał"), QStringLiteral("ł")},
        {QStringLiteral("Initial Catalog=中文;Data Source=中"), QStringLiteral("中文")},
        {QStringLiteral("a😀b"), QStringLiteral("😀")},
        {QStringLiteral("ł€😀ł😀"), QStringLiteral("ł😀")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QString(QChar(0))},
        {QString(QChar(0x80)), QString(QChar(0x80))},  // a C1 control the code page maps elsewhere
        {QStringLiteral("x") + QChar(0xD800), QString(QChar(0xD800))},  // lone surrogate
    };
    for (const auto& c : casos) {
        EXPECT_EQ(caracteresNaoCifraveis(c.texto), c.fora) << c.texto.toStdString();
        EXPECT_THROW(criptografar("C", c.texto), ErroCifra) << c.texto.toStdString();
    }
    EXPECT_TRUE(caracteresNaoCifraveis(de1252(1, 255)).isEmpty());
    EXPECT_TRUE(caracteresNaoCifraveis(QString()).isEmpty());
}

TEST(Cifra, DeslocamentoSorteadoPeloSistemaTambemVolta) {
    const QString s = QStringLiteral("Provider=SQLOLEDB.1;Password=x;User ID=sa;Data Source=srv");
    for (int i = 0; i < 50; ++i) {
        const QString cifrado = criptografar("C", s);
        ASSERT_EQ(cifrado.size(), 2 + 2 * s.size());
        ASSERT_EQ(criptografar("D", cifrado), s);
    }
}

TEST(Cifra, ModoDesconhecidoOuOrigemVaziaDaoVazio) {
    for (const char* modo : {"c", "d", "", "X", "CD", " C"}) {
        EXPECT_TRUE(criptografar(QString::fromLatin1(modo), "abc").isEmpty()) << modo;
        EXPECT_TRUE(criptografar(QString::fromLatin1(modo), "3c0102").isEmpty()) << modo;
    }
    EXPECT_TRUE(criptografar("C", "").isEmpty());
    EXPECT_TRUE(criptografar("D", "").isEmpty());
}

TEST(Cifra, TextoIlegivelFalhaAoDecifrar) {
    // Only the offset, a lone digit, odd tails that leave no pair, non-hex pairs.
    for (const char* texto : {"a7", "7", "a7b", "zz01", "0aZZ", "0a0g", "0a 1", "+a01"}) {
        EXPECT_THROW(criptografar("D", QString::fromLatin1(texto)), ErroCifra) << texto;
    }
}

TEST(Cifra, ChaveCompiladaTemOAlfabetoCombinado) {
    const QString k = chaveCriptografiaPadrao();
    ASSERT_EQ(k.size(), 94);
    int letras = 0, digitos = 0, espacos = 0;
    for (QChar c : k) {
        if (c >= u'A' && c <= u'Z') ++letras;
        else if (c >= u'0' && c <= u'9') ++digitos;
        else if (c == u' ') ++espacos;
    }
    EXPECT_EQ(letras, 67);
    EXPECT_EQ(digitos, 26);
    EXPECT_EQ(espacos, 1);
}

TEST(Cifra, ChaveDaEstacaoVemDoVostrelIni) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    EXPECT_EQ(chaveCriptografia(pasta.path()), chaveCriptografiaPadrao());  // no file

    QFile f(QDir(pasta.path()).filePath("Vostrel.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[brelmok]\r\nchavecriptografia=OUTRA CHAVE 123\r\n");
    f.close();
    EXPECT_EQ(chaveCriptografia(pasta.path()), QStringLiteral("OUTRA CHAVE 123"));

    const QString s = QStringLiteral("Provider=SQLite;Data Source=a.db");
    const QString cifrado = criptografar("C", s, chaveCriptografia(pasta.path()));
    EXPECT_EQ(criptografar("D", cifrado, QStringLiteral("OUTRA CHAVE 123")), s);
    EXPECT_NE(criptografar("D", cifrado), s);
}
