#include "erro.h"

namespace brelmok::db {

ErroBanco::ErroBanco(QString operacao, QString textoServidor, QString codigoNativo)
    : std::runtime_error(textoServidor.toStdString()),
      operacao_(std::move(operacao)),
      texto_(std::move(textoServidor)),
      codigo_(std::move(codigoNativo)) {}

}  // namespace brelmok::db
