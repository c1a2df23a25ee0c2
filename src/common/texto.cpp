#include "common/texto.h"

namespace brelmok::common {

namespace {

// Removes what the text routines of the original code page counted as blank:
// every character up to the space, at both ends.
QString aparar(const QString& s) {
    qsizetype ini = 0;
    qsizetype fim = s.size();
    while (ini < fim && s.at(ini).unicode() <= u' ') ++ini;
    while (fim > ini && s.at(fim - 1).unicode() <= u' ') --fim;
    return s.mid(ini, fim - ini);
}

// Windows-1252 bytes 0x80..0x9F. The five the code page leaves undefined (0)
// map, as on Windows, to the C1 control of the same value.
constexpr char16_t k1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

QChar de1252(int b) {
    if (b >= 0x80 && b <= 0x9F && k1252[b - 0x80] != 0) return QChar(k1252[b - 0x80]);
    return QChar(char16_t(b));
}

QString de1252(const QByteArray& bytes) {
    QString r(bytes.size(), Qt::Uninitialized);
    QChar* d = r.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) d[i] = de1252(int(static_cast<unsigned char>(bytes.at(i))));
    return r;
}

int para1252(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    if (u <= 0x9F) return k1252[u - 0x80] == 0 ? int(u) : '?';
    for (int i = 0; i < 32; ++i)
        if (k1252[i] == u) return 0x80 + i;
    return '?';
}

QString ExtraiCampo(const QString& texto, const QString& separador, int n) {
    if (n < 1 || separador.size() > 1) return {};
    QString resto = texto;
    for (int i = 1; i <= n; ++i) {
        qsizetype p = separador.isEmpty() ? -1 : resto.indexOf(separador.at(0));
        if (p < 0) p = resto.size();
        if (i == n) return aparar(resto.left(p));
        resto = resto.mid(p + 1);
    }
    return {};
}

}  // namespace brelmok::common
