#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>

namespace brelmok::atualizacao {

// The steps of substituirExecutavel, in the order they run.
enum class Passo {
    EscreverTemporario,  // create the temporary file beside the program and write the new bytes
    Permissoes,          // give it the current program's mode
    Sincronizar,         // fsync and close it
    RemoverSobra,        // remove a set-aside copy left by an earlier update
    SepararAntigo,       // keep the current bytes at OLD_<name> (hard link, or a copy)
    Renomear,            // rename the temporary file over the program: the switch itself
    SincronizarPasta,    // fsync the folder so that the switch survives a power loss
};

// Called before each step; tests throw from it (or kill the process) to see
// what a failure at that point leaves behind.
using GanchoPasso = std::function<void(Passo)>;

// True only for an ELF executable or shared object (ET_EXEC/ET_DYN) built for
// this machine: same class, byte order and e_machine as this program.
bool executavelDestaPlataforma(QByteArrayView bytes);

// Removes what downloads killed part-way left beside the program
// (".<name>.novo-*", ".OLD_<name>.copia-*"), except a file whose writer is
// still at work (it holds a lock on it). Returns how many went.
int removerSobras(const QString& caminho);

// "<folder>/OLD_<file name>": where the replaced program's bytes are kept.
QString nomeSeparado(const QString& caminho);

// Puts 'novo' at 'caminho' (an existing program; a symbolic link is followed
// and its target replaced). The path holds a complete, runnable program at every
// moment, whatever fails and whenever the process dies: the new bytes are
// written and synced beside it, the current ones are kept at nomeSeparado()
// without unlinking the path, and one rename() makes the switch.
// Throws std::runtime_error (message in Portuguese) when 'novo' is empty or not
// a program for this machine (nothing is touched then) or when a step fails; a
// failure before the rename leaves the path as it was and no temporary file.
void substituirExecutavel(const QString& caminho, QByteArrayView novo, const GanchoPasso& antesDe = {});

}  // namespace brelmok::atualizacao
