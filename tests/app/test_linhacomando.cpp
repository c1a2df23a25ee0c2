// The program's command line and the masking of its log lines.
#include <gtest/gtest.h>

#include "app/linhacomando.h"

using namespace brelmok;
using Acao = app::LinhaComando::Acao;

namespace {

// Decodes UTF-8, so accented messages such as "opção desconhecida" compare character by character.
QString S(const char* t) { return QString::fromUtf8(t); }

// The arguments come without a program name, so an empty list is a plain start. Qt's own options
// are let through, together with the value that -platform or -style takes: in "-platform offscreen
// --version", "offscreen" is not an unexpected argument and --version still decides.
TEST(LinhaComando, OpcoesDoProgramaEDoQt) {
    struct Caso {
        QStringList args;
        Acao acao;
        const char* erro;
    } casos[] = {
        {{}, Acao::Executar, ""},
        {{S("--version")}, Acao::Versao, ""},
        {{S("--help")}, Acao::Ajuda, ""},
        {{S("-h")}, Acao::Ajuda, ""},
        {{S("--version"), S("--help")}, Acao::Ajuda, ""},
        {{S("-platform"), S("offscreen"), S("--version")}, Acao::Versao, ""},
        {{S("-style"), S("fusion"), S("-reverse")}, Acao::Executar, ""},
        {{S("--bogus")}, Acao::Erro, "opção desconhecida: --bogus"},
        {{S("-v")}, Acao::Erro, "opção desconhecida: -v"},
        {{S("ConfSQL.ini")}, Acao::Erro, "argumento inesperado: ConfSQL.ini"},
        {{S("-platform")}, Acao::Erro, "a opção -platform precisa de um valor"},
        // An unknown option wins over a later --help: the line is wrong.
        {{S("--x"), S("--help")}, Acao::Erro, "opção desconhecida: --x"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const app::LinhaComando l = app::lerLinhaComando(c.args);
        EXPECT_EQ(l.acao, c.acao);
        EXPECT_EQ(l.erro, S(c.erro));
    }
}

// A masked value runs to the next semicolon or line break, except that braces hold it together:
// PWD={a;b} gives one PWD=***, with no stray "b}" after it. Spaces round the equals sign go, and
// text without a key and equals sign comes back unchanged.
TEST(LinhaComando, RegistroSemSegredos) {
    struct Caso {
        const char* texto;
        const char* registrado;
    } casos[] = {
        {"Provider=SQLOLEDB.1;Password=s3cr3t;User ID=sa;Initial Catalog=Loja;Data Source=SRV\\SQL",
         "Provider=***;Password=***;User ID=***;Initial Catalog=***;Data Source=***"},
        {"falhou: DRIVER={FreeTDS};SERVER=10.0.0.5;UID=sa;PWD={a;b};DATABASE=x",
         "falhou: DRIVER=***;SERVER=***;UID=***;PWD=***;DATABASE=***"},
        {"pwd = segredo\nlinha 2", "pwd=***\nlinha 2"},
        {"no such table: Grupo", "no such table: Grupo"},
    };
    for (const Caso& c : casos) EXPECT_EQ(app::semSegredos(S(c.texto)), S(c.registrado)) << c.texto;
}

}  // namespace
