// libFuzzer target: lerArquivoContagem on any bytes, with the separator "|"
// and with the first byte (as Windows-1252) as separator. Besides the
// sanitizers, the reader's promises are checked; a broken one aborts.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "textfiles/arquivocontagem.h"
#include "common/texto.h"

using brelmok::adjust::LinhaContagem;

namespace {

void falha(const char* promessa) {
    std::fprintf(stderr, "fuzz_arquivocontagem: broken promise: %s\n", promessa);
    std::abort();
}

void verificar(const QByteArray& bytes, const QString& separador) {
    const std::vector<LinhaContagem> linhas = brelmok::adjust::lerArquivoContagem(bytes, separador);
    if (bytes.isEmpty() != linhas.empty()) falha("no lines exactly for empty input");
    qsizetype caracteres = 0;
    for (size_t i = 0; i < linhas.size(); ++i) {
        const LinhaContagem& l = linhas[i];
        if (l.numero != int(i) + 1) falha("lines numbered 1, 2, ...");
        caracteres += l.texto.size();
        if (l.texto.contains(QLatin1Char('\n'))) falha("no LF inside a line");
        if (l.texto.isEmpty() != (l.tipo == LinhaContagem::Tipo::Vazia)) falha("Vazia exactly for an empty line");
        const bool campos = !l.campo1.isEmpty() && !l.campo2.isEmpty();
        switch (l.tipo) {
            case LinhaContagem::Tipo::Vazia:
                if (!l.campo1.isEmpty() || !l.campo2.isEmpty()) falha("Vazia has no fields");
                break;
            case LinhaContagem::Tipo::SemCampos:
                if (campos) falha("SemCampos lacks a field");
                break;
            case LinhaContagem::Tipo::QuantidadeInvalida:
                if (!campos) falha("QuantidadeInvalida has both fields");
                break;
            case LinhaContagem::Tipo::Valida:
                if (!campos) falha("Valida has both fields");
                if (!std::isfinite(l.quantidade)) falha("Valida quantity finite");
                break;
            default:
                falha("known kind");
        }
        if (l.campo1.size() > l.texto.size() || l.campo2.size() > l.texto.size()) falha("fields within the line");
    }
    // One line per LF, and one more for a last line without an end; the
    // lines' characters are the input's bytes less each LF and each CR
    // just before an LF.
    const qsizetype lfs = bytes.count('\n');
    const qsizetype crlfs = bytes.count(QByteArrayView("\r\n"));
    const qsizetype esperadas = lfs + (!bytes.isEmpty() && !bytes.endsWith('\n') ? 1 : 0);
    if (qsizetype(linhas.size()) != esperadas) falha("one line per LF, plus a last line without an end");
    if (caracteres != bytes.size() - lfs - crlfs) falha("the lines hold every byte but the line ends");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    verificar(bytes, QStringLiteral("|"));
    if (size > 0) verificar(bytes, QString(brelmok::common::de1252(int(data[0]))));
    return 0;
}
