// Every reader of Vostrel.ini finds it whatever the case of its name: a
// workstation copied from Windows may hold "VOSTREL.INI".
#include "app/cifra.h"
#include "app/datamodulo.h"
#include "app/inicializacao.h"
#include "common/configuracaoestacao.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace brelmok;

namespace {

// BaseSenha is 9 where the default is 5, and DriverOdbc is not FreeTDS, so a reader that missed
// the file would give itself away.
constexpr char kConteudo[] =
    "[BRELMOK]\r\n"
    "chaveCriptografia=CHAVE DA LOJA 7\r\n"
    "DriverOdbc=ODBC Driver 18 for SQL Server\r\n"
    "BaseSenha=9\r\n"
    "ComputadoresExcluidos=CAIXA01,GERENCIA\r\n"
    "[AJUSTE_IMP]\r\n"
    "Mostra=S\r\n"
    "[AJUSTE_QUINTAVERELOS]\r\n"
    "flag=1\r\n";

TEST(VostrelIni, CadaLeitorAchaOArquivoEmQualquerCaixa) {
    // Wraps each reader as a function from folder to text, so numbers and lists are turned into
    // strings and one comparison serves them all.
    struct Leitor {
        const char* nome;
        std::function<QString(const QString& pasta)> ler;
        QString esperado;  // with the file; without it each reader gives its default
        QString padrao;
    };
    const Leitor leitores[] = {
        {"Mostra", [](const QString& p) { return app::lerConfiguracaoLocal(p).mostra; }, "S", ""},
        {"flag", [](const QString& p) { return app::lerConfiguracaoLocal(p).flag; }, "1", ""},
        {"chaveCriptografia", [](const QString& p) { return app::chaveCriptografia(p); }, "CHAVE DA LOJA 7",
         app::chaveCriptografiaPadrao()},
        {"DriverOdbc", [](const QString& p) { return app::TDModulo::opcoesEstacao(p).driverOdbcSqlServer; },
         "ODBC Driver 18 for SQL Server", "FreeTDS"},
        {"BaseSenha", [](const QString& p) { return QString::number(common::ConfiguracaoEstacao::ler(p).baseSenha); },
         "9", "5"},
        {"ComputadoresExcluidos",
         [](const QString& p) { return common::ConfiguracaoEstacao::ler(p).computadoresExcluidos.join(','); },
         "CAIXA01,GERENCIA", ""},
    };
    for (const char* nomeArquivo : {"Vostrel.ini", "VOSTREL.INI", "vostrel.ini", "VoStReL.iNi", "vostrel.INI"}) {
        SCOPED_TRACE(nomeArquivo);
        // A new folder for each spelling: on a case-sensitive file system two spellings could
        // otherwise stand side by side and hide a failed match.
        QTemporaryDir pasta;
        ASSERT_TRUE(pasta.isValid());
        // Read once before the file exists. The same path is read again below, so a reader that
        // kept its first answer would fail there.
        for (const Leitor& l : leitores) EXPECT_EQ(l.ler(pasta.path()), l.padrao) << l.nome << " sem arquivo";

        QFile f(QDir(pasta.path()).filePath(QString::fromLatin1(nomeArquivo)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kConteudo);
        // Closing flushes the buffered bytes to disk; the readers open the file by themselves.
        f.close();
        for (const Leitor& l : leitores) EXPECT_EQ(l.ler(pasta.path()), l.esperado) << l.nome;
    }
}

}  // namespace
