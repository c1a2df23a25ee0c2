#pragma once
// An exclusive lock on a whole file, held by one open file description (an
// OFD lock): no other open or close of the file in the process drops it, and
// it goes when that description is closed or the process dies, killed or not.

namespace brelmok::plataforma {

// 0 when taken; else the errno (EAGAIN or EACCES: held elsewhere). Never waits.
// The descriptor must be open for writing.
int travarArquivo(int fd);

inline bool travaOcupada(int erro) { return erro == 11 /* EAGAIN */ || erro == 13 /* EACCES */; }

}  // namespace brelmok::plataforma
