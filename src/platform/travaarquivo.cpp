#include "travaarquivo.h"

#include <cerrno>
#include <fcntl.h>

namespace brelmok::plataforma {

static_assert(EAGAIN == 11 && EACCES == 13, "travaOcupada names these numbers");

int travarArquivo(int fd) {
    struct flock f {};
    f.l_type = F_WRLCK;
    f.l_whence = SEEK_SET;  // from the start, to the end however the file grows
    int rc;
    do rc = ::fcntl(fd, F_OFD_SETLK, &f);
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

}  // namespace brelmok::plataforma
