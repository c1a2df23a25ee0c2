#pragma once
// Reading back a written spreadsheet, as a user's spreadsheet program would
// show it: rows of cells with their values and formats.
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <vector>

namespace {

inline QByteArray membro(const QString& arquivo, const char* nome) {
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), arquivo, QString::fromLatin1(nome)});
    p.waitForFinished();
    return p.readAllStandardOutput();
}

// Each cell's format code, by its style index.
inline QStringList formatosDasCelulas(const QString& estilos) {
    QMap<int, QString> codigos{{0, "General"}, {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"}};
    static const QRegularExpression numFmt(R"re(<numFmt numFmtId="(\d+)" formatCode="([^"]*)")re");
    for (auto m = numFmt.globalMatch(estilos); m.hasNext();) {
        const auto c = m.next();
        codigos[c.captured(1).toInt()] = c.captured(2).replace("&quot;", "\"");
    }
    QStringList lista;
    const QString xfs = estilos.section("<cellXfs", 1).section("</cellXfs>", 0, 0);
    static const QRegularExpression xf(R"re(<xf numFmtId="(\d+)")re");
    for (auto m = xf.globalMatch(xfs); m.hasNext();) lista << codigos.value(m.next().captured(1).toInt(), "?");
    return lista;
}

// The sheet as one line per row: "A=s:text", "B=n:2.5@0.000" (number and
// its format), "C=b" (an empty cell carrying a style).
inline QStringList lerPlanilha(const QString& arquivo) {
    const QString folha = QString::fromUtf8(membro(arquivo, "xl/worksheets/sheet1.xml"));
    const QStringList formatos = formatosDasCelulas(QString::fromUtf8(membro(arquivo, "xl/styles.xml")));
    static const QRegularExpression linha(R"re(<row r="(\d+)"[^>]*>(.*?)</row>)re");
    static const QRegularExpression celula(R"re(<c r="([A-Z]+)\d+"( s="(\d+)")?( t="(\w+)")?(/>|>(.*?)</c>))re");
    static const QRegularExpression valor(R"re(<v>(.*?)</v>|<t[^>]*>(.*?)</t>)re");
    QStringList linhas;
    for (auto l = linha.globalMatch(folha); l.hasNext();) {
        const auto ml = l.next();
        QStringList celulas;
        for (auto c = celula.globalMatch(ml.captured(2)); c.hasNext();) {
            const auto mc = c.next();
            const QString conteudo = mc.captured(7);
            if (conteudo.isEmpty()) {
                celulas << mc.captured(1) + "=b";
                continue;
            }
            const auto mv = valor.match(conteudo);
            if (mc.captured(5).isEmpty()) {
                celulas
                    << QStringLiteral("%1=n:%2@%3").arg(mc.captured(1), mv.captured(1), formatos.value(mc.captured(3).toInt()));
            } else {
                QString texto = mv.captured(2);
                texto.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'").replace("&amp;", "&");
                celulas << QStringLiteral("%1=s:%2").arg(mc.captured(1), texto);
            }
        }
        linhas << ml.captured(1) + ": " + celulas.join(' ');
    }
    return linhas;
}

// The sheet as a grid: each row's cells by column letter, the text shown
// for strings and the stored value for numbers ("320", "-48.5").
inline std::vector<QMap<QString, QString>> celulasPlanilha(const QString& arquivo) {
    std::vector<QMap<QString, QString>> grade;
    for (const QString& linha : lerPlanilha(arquivo)) {
        QMap<QString, QString> celulas;
        static const QRegularExpression celula(R"re(([A-Z]+)=([snb])(?::(.*?)(?:@\S*)?)?(?= [A-Z]+=[snb]|$))re");
        for (auto m = celula.globalMatch(linha.section(QStringLiteral(": "), 1)); m.hasNext();) {
            const auto c = m.next();
            if (c.captured(2) != QLatin1String("b")) celulas[c.captured(1)] = c.captured(3);
        }
        grade.push_back(celulas);
    }
    return grade;
}

// The file's title property.
inline QString tituloPlanilha(const QString& arquivo) {
    const QString core = QString::fromUtf8(membro(arquivo, "docProps/core.xml"));
    static const QRegularExpression titulo(R"re(<dc:title>(.*?)</dc:title>)re");
    return titulo.match(core).captured(1);
}

}  // namespace
