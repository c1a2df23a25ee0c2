// libFuzzer target: the journal reader (adjust/diarioajuste.h) on any bytes,
// then a replay of what it kept. Besides the sanitizers, the reader's
// promises are checked; a broken one aborts. Re-encoding what was read must
// read back the same: the writer and the reader agree on every field.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "journal/diarioajuste.h"

namespace diario = brelmok::adjust::diario;
using Situacao = diario::Leitura::Situacao;

namespace {

void falha(const char* promessa) {
    std::fprintf(stderr, "fuzz_diario: broken promise: %s\n", promessa);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const diario::Leitura l = diario::ler(bytes);

    if ((l.situacao == Situacao::Vazio) != bytes.isEmpty()) falha("Vazio exactly for no bytes");
    const bool leu = l.situacao == Situacao::Ok || l.situacao == Situacao::Danificado;
    if (!leu && (!l.registros.empty() || l.bytesValidos != 0)) falha("nothing read without a header");
    if (leu && (l.bytesValidos <= 0 || l.bytesValidos > bytes.size())) falha("the good prefix within the bytes");
    if ((l.situacao == Situacao::Ok) != (leu && l.bytesValidos == bytes.size())) falha("Ok exactly when all is good");
    if (l.erro.isEmpty() != (l.situacao == Situacao::Ok || l.situacao == Situacao::Vazio)) falha("a message for each failure");

    const diario::Estado e = diario::reproduzir(l.registros);
    if (l.registros.empty() ? e.ultimo != 0 : e.ultimo != l.registros.back().momento) falha("ultimo is the last record's");
    qsizetype incluidas = 0;
    for (const diario::Registro& r : l.registros) incluidas += r.tipo == diario::Registro::Tipo::Incluida;
    if (qsizetype(e.linhas.size()) > incluidas) falha("no more lines than added");
    if (!leu) return 0;

    // The good prefix, re-encoded field by field, reads back the same.
    QByteArray de = diario::codificar(l.cabecalho);
    for (const diario::Registro& r : l.registros) de += diario::codificar(r, l.cabecalho.versao);
    const diario::Leitura de2 = diario::ler(de);
    if (de2.situacao != Situacao::Ok) falha("a re-encoding reads Ok");
    if (de2.bytesValidos != de.size()) falha("a re-encoding is good to its end");
    if (de2.cabecalho.versao != l.cabecalho.versao || de2.cabecalho.computador != l.cabecalho.computador ||
        de2.cabecalho.operador != l.cabecalho.operador || de2.cabecalho.criado != l.cabecalho.criado ||
        de2.cabecalho.banco != l.cabecalho.banco)
        falha("the same header read back");
    if (de2.registros != l.registros) falha("the same records read back");

    // The good prefix alone is Ok, with the same records.
    const diario::Leitura prefixo = diario::ler(bytes.left(l.bytesValidos));
    if (prefixo.situacao != Situacao::Ok || prefixo.registros.size() != l.registros.size())
        falha("the good prefix reads Ok with every record");
    return 0;
}
