#pragma once

#include <QString>

namespace brelmok::db {
class Conexao;
}
namespace brelmok::plataforma {
class Plataforma;
}

namespace brelmok::common {

class TabelaPermissoes;

// What the screens share for the whole run: the main connection, the desktop,
// the logged-in user's rights and the program's folder. Owned by the start-up;
// passed by reference so that tests build their own.
struct Contexto {
    db::Conexao& conexao;               // the data module's Conexao
    plataforma::Plataforma& plataforma;
    TabelaPermissoes& permissoes;       // TabelaPermissoes
    QString pastaPrograma;              // folder of the executable, where Vostrel.ini lives
};

}  // namespace brelmok::common
