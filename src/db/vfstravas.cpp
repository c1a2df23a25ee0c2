/*
 * Gives SQLite its own way to open and lock the main database file, and hands every other file to
 * the stock "unix" access. vfsTravasProprias() registers vfs_ once; SQLite then calls xOpen, which
 * builds an Arquivo in memory SQLite provides and attaches metodos_, through which later calls on
 * that file arrive. In WAL mode the first xShmMap opens the index and xShmLock locks bytes in it,
 * until xShmUnmap or xClose lets it go. base_ and vfs_ are shared by all connections, while lock
 * state and descriptors belong to one Arquivo.
 */
#include "vfstravas.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sqlite3.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace brelmok::db {

namespace {

// SQLite's lock bytes in the database file and in the shared-memory index;
// every process on the file must agree on them.
constexpr off_t kPendente = 0x40000000;
constexpr off_t kReservado = kPendente + 1;
constexpr off_t kPrimeiroCompartilhado = kPendente + 2;
// PENDING, RESERVED and this range lie side by side, 2 + 510 = 512 bytes, which lets xUnlock
// release them all in one call.
constexpr off_t kTamanhoCompartilhado = 510;
constexpr off_t kBaseShm = 120;
constexpr off_t kDmsShm = kBaseShm + SQLITE_SHM_NLOCK;  // held shared while the index is in use

constexpr const char* kNome = "brelmok-ofd";

sqlite3_vfs* base_ = nullptr;  // the stock access, for everything but the locks
sqlite3_vfs vfs_{};

// One connection's hold on the index. Its locks live on fd, so closing fd drops them; regioes
// holds one mapping per region, in region order and all of tamanhoRegiao bytes.
struct Indice {
    int fd = -1;
    std::string caminho;
    std::vector<void*> regioes;
    int tamanhoRegiao = 0;
};

// State of one open database file. It owns fd and indice, which stays null until the first
// xShmMap; trava records the level the locks on fd have reached and must change only together with
// them.
struct Arquivo {
    sqlite3_file base;  // first: SQLite sees only this
    int fd = -1;
    int trava = SQLITE_LOCK_NONE;
    std::string caminho;
    Indice* indice = nullptr;
};

// The cast relies on base being at offset zero, so the pointer SQLite holds is also the address of
// the Arquivo.
Arquivo* arq(sqlite3_file* f) { return reinterpret_cast<Arquivo*>(f); }

struct flock faixa(short tipo, off_t inicio, off_t tamanho) {
    struct flock f {};
    f.l_type = tipo;
    f.l_whence = SEEK_SET;
    f.l_start = inicio;
    f.l_len = tamanho;
    f.l_pid = 0;  // required by open-file-description locks
    return f;
}

// 0, or the errno of a lock that could not be set (EAGAIN: held elsewhere).
int travar(int fd, short tipo, off_t inicio, off_t tamanho) {
    struct flock f = faixa(tipo, inicio, tamanho);
    int rc;
    // F_OFD_SETLK does not wait for a holder: a conflict comes back at once, and only an
    // interrupted call is repeated.
    do rc = ::fcntl(fd, F_OFD_SETLK, &f);
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

// POSIX lets a system report a conflicting lock with either of these codes.
bool ocupado(int erro) { return erro == EAGAIN || erro == EACCES; }

// The type of a lock another holder keeps on the range (F_UNLCK: none); -1 on error.
int quemTrava(int fd, short tipo, off_t inicio, off_t tamanho) {
    struct flock f = faixa(tipo, inicio, tamanho);
    // F_OFD_GETLK sets no lock; it overwrites f with a conflicting one, or sets only l_type to
    // F_UNLCK when the range is free. Locks of this same open file never count as conflicts.
    if (::fcntl(fd, F_OFD_GETLK, &f) != 0) return -1;
    return f.l_type;
}

// Accepts null, so xClose and xShmUnmap may call it when no index was opened. It also undoes a
// half-finished abrirIndice, since closing fd releases whatever was locked by then.
void fecharIndice(Indice* i, bool apagar) {
    if (!i) return;
    for (void* r : i->regioes) ::munmap(r, size_t(i->tamanhoRegiao));
    if (i->fd >= 0) ::close(i->fd);
    if (apagar) ::unlink(i->caminho.c_str());
    delete i;
}

// ---- the database file

int xClose(sqlite3_file* f) {
    Arquivo* a = arq(f);
    fecharIndice(a->indice, false);
    a->indice = nullptr;
    const int rc = ::close(a->fd) == 0 ? SQLITE_OK : SQLITE_IOERR_CLOSE;
    // SQLite owns the memory and frees it, so the object is destroyed by hand and not deleted;
    // nothing may read a after this.
    a->~Arquivo();
    return rc;
}

// pread may return less than asked, so it is repeated until n bytes are in or the file ends. With
// 1000 bytes left and 4096 asked for, 1000 are read, 3096 are zeroed and the result is a short
// read, which SQLite tells apart from a real error.
int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 pos) {
    auto* p = static_cast<char*>(buf);
    int lido = 0;
    while (lido < n) {
        const ssize_t r = ::pread(arq(f)->fd, p + lido, size_t(n - lido), off_t(pos + lido));
        if (r < 0) {
            if (errno == EINTR) continue;
            return SQLITE_IOERR_READ;
        }
        if (r == 0) break;
        lido += int(r);
    }
    if (lido == n) return SQLITE_OK;
    std::memset(p + lido, 0, size_t(n - lido));  // SQLite expects the rest zeroed
    return SQLITE_IOERR_SHORT_READ;
}

int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 pos) {
    const auto* p = static_cast<const char*>(buf);
    int escrito = 0;
    while (escrito < n) {
        const ssize_t w = ::pwrite(arq(f)->fd, p + escrito, size_t(n - escrito), off_t(pos + escrito));
        if (w < 0) {
            if (errno == EINTR) continue;
            // A full disk has its own code, so that SQLite can report it as such and not as a
            // general write error.
            return errno == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
        }
        if (w == 0) return SQLITE_FULL;
        escrito += int(w);
    }
    return SQLITE_OK;
}

int xTruncate(sqlite3_file* f, sqlite3_int64 tamanho) {
    return ::ftruncate(arq(f)->fd, off_t(tamanho)) == 0 ? SQLITE_OK : SQLITE_IOERR_TRUNCATE;
}

int xSync(sqlite3_file* f, int flags) {
    // fdatasync leaves out metadata that is not needed to read the data back, such as the
    // modification time.
    const int rc = (flags & SQLITE_SYNC_DATAONLY) ? ::fdatasync(arq(f)->fd) : ::fsync(arq(f)->fd);
    return rc == 0 ? SQLITE_OK : SQLITE_IOERR_FSYNC;
}

int xFileSize(sqlite3_file* f, sqlite3_int64* tamanho) {
    struct stat st {};
    if (::fstat(arq(f)->fd, &st) != 0) return SQLITE_IOERR_FSTAT;
    *tamanho = st.st_size;
    return SQLITE_OK;
}

int falhaTrava(int erro) { return ocupado(erro) ? SQLITE_BUSY : SQLITE_IOERR_LOCK; }

// SQLite's locking protocol on the lock bytes: SHARED reads the shared
// range (through PENDING, so a waiting writer keeps new readers out),
// RESERVED writes its byte, EXCLUSIVE writes PENDING then the shared range.
int xLock(sqlite3_file* f, int nivel) {
    Arquivo* a = arq(f);
    // Only ever raises the level; lowering it is the work of xUnlock.
    if (a->trava >= nivel) return SQLITE_OK;
    if (nivel == SQLITE_LOCK_SHARED) {
        if (const int e = travar(a->fd, F_RDLCK, kPendente, 1)) return falhaTrava(e);
        const int e = travar(a->fd, F_RDLCK, kPrimeiroCompartilhado, kTamanhoCompartilhado);
        // PENDING is only a gate for readers and is let go whether or not the shared range was
        // obtained, which is why e is checked after this line. Kept, it would block the next
        // writer.
        travar(a->fd, F_UNLCK, kPendente, 1);
        if (e) return falhaTrava(e);
        a->trava = SQLITE_LOCK_SHARED;
        return SQLITE_OK;
    }
    // The shared range is not touched here, so readers go on while one connection prepares its
    // write.
    if (nivel == SQLITE_LOCK_RESERVED) {
        if (const int e = travar(a->fd, F_WRLCK, kReservado, 1)) return falhaTrava(e);
        a->trava = SQLITE_LOCK_RESERVED;
        return SQLITE_OK;
    }
    if (nivel == SQLITE_LOCK_EXCLUSIVE) {
        // If readers still hold the shared range, the call below fails with trava left at PENDING
        // and the byte still held. New readers are then kept out while the old ones finish, and a
        // repeated call goes straight to the range.
        if (a->trava < SQLITE_LOCK_PENDING) {
            if (const int e = travar(a->fd, F_WRLCK, kPendente, 1)) return falhaTrava(e);
            a->trava = SQLITE_LOCK_PENDING;
        }
        if (const int e = travar(a->fd, F_WRLCK, kPrimeiroCompartilhado, kTamanhoCompartilhado)) return falhaTrava(e);
        a->trava = SQLITE_LOCK_EXCLUSIVE;
        return SQLITE_OK;
    }
    return SQLITE_OK;  // PENDING is never asked for; it is a step of EXCLUSIVE
}

int xUnlock(sqlite3_file* f, int nivel) {
    Arquivo* a = arq(f);
    if (a->trava <= nivel) return SQLITE_OK;
    if (nivel == SQLITE_LOCK_SHARED) {
        // The write lock is turned into a read lock in place, before the other two bytes are
        // released, so the connection is at no moment without its hold on the shared range.
        if (a->trava == SQLITE_LOCK_EXCLUSIVE &&
            travar(a->fd, F_RDLCK, kPrimeiroCompartilhado, kTamanhoCompartilhado) != 0)
            return SQLITE_IOERR_RDLOCK;
        if (travar(a->fd, F_UNLCK, kPendente, 2) != 0) return SQLITE_IOERR_UNLOCK;  // PENDING and RESERVED
        a->trava = SQLITE_LOCK_SHARED;
        return SQLITE_OK;
    }
    if (travar(a->fd, F_UNLCK, kPendente, 2 + kTamanhoCompartilhado) != 0) return SQLITE_IOERR_UNLOCK;
    a->trava = SQLITE_LOCK_NONE;
    return SQLITE_OK;
}

int xCheckReservedLock(sqlite3_file* f, int* resultado) {
    Arquivo* a = arq(f);
    // The own level has to be checked first, because quemTrava() does not see locks held through
    // this same descriptor.
    if (a->trava >= SQLITE_LOCK_RESERVED) {
        *resultado = 1;
        return SQLITE_OK;
    }
    // Asks whether a write lock on the byte would be refused; any holder found means the
    // reservation is taken.
    const int t = quemTrava(a->fd, F_WRLCK, kReservado, 1);
    if (t < 0) return SQLITE_IOERR_CHECKRESERVEDLOCK;
    *resultado = t != F_UNLCK;
    return SQLITE_OK;
}

int xFileControl(sqlite3_file* f, int op, void* arg) {
    Arquivo* a = arq(f);
    switch (op) {
        case SQLITE_FCNTL_LOCKSTATE:
            *static_cast<int*>(arg) = a->trava;
            return SQLITE_OK;
        case SQLITE_FCNTL_VFSNAME:
            *static_cast<char**>(arg) = sqlite3_mprintf("%s", kNome);
            return SQLITE_OK;
        case SQLITE_FCNTL_POWERSAFE_OVERWRITE:
            // A negative argument asks for the current setting; the answer agrees with
            // xDeviceCharacteristics.
            if (*static_cast<int*>(arg) < 0) *static_cast<int*>(arg) = 1;
            return SQLITE_OK;
        case SQLITE_FCNTL_HAS_MOVED: {
            // Renamed or deleted under the connection: writing on would go nowhere.
            struct stat aberto {}, nome {};
            // The open descriptor is compared with what the path names now, by inode and device. A
            // path that can no longer be read also counts as moved.
            const bool movido = ::fstat(a->fd, &aberto) != 0 || ::stat(a->caminho.c_str(), &nome) != 0 ||
                                aberto.st_ino != nome.st_ino || aberto.st_dev != nome.st_dev || aberto.st_nlink == 0;
            *static_cast<int*>(arg) = movido;
            return SQLITE_OK;
        }
        default:
            return SQLITE_NOTFOUND;
    }
}

int xSectorSize(sqlite3_file*) { return 4096; }

int xDeviceCharacteristics(sqlite3_file*) { return SQLITE_IOCAP_POWERSAFE_OVERWRITE; }

// ---- the shared-memory index ("-shm"), mapped by every connection in WAL mode

int abrirIndice(Arquivo* a) {
    auto* i = new (std::nothrow) Indice;
    if (!i) return SQLITE_NOMEM;
    i->caminho = a->caminho + "-shm";
    struct stat st {};
    // The index takes the permission bits of the database, less the umask, so that users who share
    // the one can share the other.
    const mode_t modo = ::fstat(a->fd, &st) == 0 ? (st.st_mode & 0777) : 0644;
    do i->fd = ::open(i->caminho.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, modo);
    while (i->fd < 0 && errno == EINTR);
    if (i->fd < 0) {
        delete i;
        return SQLITE_CANTOPEN;
    }
    // The first to hold the index clears what a crashed one left; the others
    // find it in use. A clearing elsewhere holds the byte only for a moment.
    int e = travar(i->fd, F_WRLCK, kDmsShm, 1);
    if (e == 0) {
        // Emptying the file is allowed only under the write lock, which proves nobody else has the
        // index in use.
        if (::ftruncate(i->fd, 0) != 0) e = errno ? errno : EIO;
        if (e) {
            fecharIndice(i, false);
            return SQLITE_IOERR_SHMOPEN;
        }
    }
    // For the connection that cleared the file this turns its write lock into a shared one; the
    // others wait here for that, up to 2000 tries of about 1 ms, some two seconds, before
    // SQLITE_BUSY. The shared byte is then kept until fd closes and stops later openers from
    // clearing a live index.
    for (int tentativa = 0; (e = travar(i->fd, F_RDLCK, kDmsShm, 1)) != 0 && ocupado(e) && tentativa < 2000; ++tentativa)
        ::usleep(1000);
    if (e) {
        fecharIndice(i, false);
        return ocupado(e) ? SQLITE_BUSY : SQLITE_IOERR_SHMOPEN;
    }
    a->indice = i;
    return SQLITE_OK;
}

int xShmMap(sqlite3_file* f, int regiao, int tamanho, int estender, void volatile** pp) {
    Arquivo* a = arq(f);
    *pp = nullptr;
    if (!a->indice) {
        if (const int rc = abrirIndice(a)) return rc;
        // Must be set before the first mapping, because fecharIndice() unmaps each region with
        // this size. Later calls have to ask for the same size.
        a->indice->tamanhoRegiao = tamanho;
    }
    Indice* i = a->indice;
    if (i->tamanhoRegiao != tamanho) return SQLITE_IOERR_SHMSIZE;
    if (size_t(regiao) >= i->regioes.size()) {
        struct stat st {};
        if (::fstat(i->fd, &st) != 0) return SQLITE_IOERR_SHMSIZE;
        const off_t preciso = off_t(regiao + 1) * tamanho;
        if (st.st_size < preciso) {
            // Success with a null pointer is how SQLite is told that the region does not exist yet
            // and was not to be created.
            if (!estender) return SQLITE_OK;
            // A byte written in each new page: a full disk fails here, not as
            // a fault on a page of the mapping later.
            const off_t pagina = 4096;
            // Writes the last byte of each page. Growing from 32768 to 65536 bytes, p runs from
            // 36863 to 65535 in eight steps.
            for (off_t p = (st.st_size / pagina) * pagina + pagina - 1; p < preciso; p += pagina) {
                if (p < st.st_size) continue;
                ssize_t w;
                do w = ::pwrite(i->fd, "", 1, p);
                while (w < 0 && errno == EINTR);
                if (w != 1) return SQLITE_IOERR_SHMSIZE;
            }
        }
        // Missing regions are mapped in order, so the position in regioes is the region number and
        // gives the file offset. Existing mappings never move, so pointers already handed to
        // SQLite stay valid until the index is closed.
        while (size_t(regiao) >= i->regioes.size()) {
            void* m = ::mmap(nullptr, size_t(tamanho), PROT_READ | PROT_WRITE, MAP_SHARED, i->fd,
                             off_t(i->regioes.size()) * tamanho);
            if (m == MAP_FAILED) return SQLITE_IOERR_SHMMAP;
            i->regioes.push_back(m);
        }
    }
    *pp = i->regioes[size_t(regiao)];
    return SQLITE_OK;
}

int xShmLock(sqlite3_file* f, int inicio, int n, int flags) {
    Indice* i = arq(f)->indice;
    if (!i) return SQLITE_IOERR_SHMLOCK;
    // UNLOCK is tested first because SQLite combines it with the SHARED or EXCLUSIVE flag of the
    // lock being released.
    const short tipo = (flags & SQLITE_SHM_UNLOCK) ? F_UNLCK : (flags & SQLITE_SHM_SHARED) ? F_RDLCK : F_WRLCK;
    // Slot numbers become byte offsets: inicio 3 with n 5 locks bytes 123 to 127, just below
    // kDmsShm at 128.
    const int e = travar(i->fd, tipo, kBaseShm + inicio, n);
    if (e == 0) return SQLITE_OK;
    return ocupado(e) ? SQLITE_BUSY : SQLITE_IOERR_SHMLOCK;
}

// The index is plain memory shared between processes, so a full fence is needed to keep reads and
// writes on either side of it in order.
void xShmBarrier(sqlite3_file*) { __atomic_thread_fence(__ATOMIC_SEQ_CST); }

int xShmUnmap(sqlite3_file* f, int apagar) {
    Arquivo* a = arq(f);
    fecharIndice(a->indice, apagar != 0);
    // Back to null, so that a later xShmMap opens the index afresh.
    a->indice = nullptr;
    return SQLITE_OK;
}

const sqlite3_io_methods metodos_ = {
    2,  // with shared memory, without memory-mapped reads
    xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock, xFileControl,
    xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, nullptr, nullptr,
};

// ---- the access itself: the database file is ours, every other file the stock one's

int xOpen(sqlite3_vfs*, sqlite3_filename nome, sqlite3_file* f, int flags, int* flagsSaida) {
    // Journals, the write-ahead log and unnamed temporary files get the stock methods in f, so the
    // methods above receive only an Arquivo.
    if (!nome || !(flags & SQLITE_OPEN_MAIN_DB)) return base_->xOpen(base_, nome, f, flags, flagsSaida);
    // Null tells SQLite not to call xClose if the open fails further down.
    f->pMethods = nullptr;
    int modo = O_CLOEXEC | ((flags & SQLITE_OPEN_READWRITE) ? O_RDWR : O_RDONLY);
    if (flags & SQLITE_OPEN_CREATE) modo |= O_CREAT;
    if (flags & SQLITE_OPEN_EXCLUSIVE) modo |= O_EXCL;
    if (flags & SQLITE_OPEN_NOFOLLOW) modo |= O_NOFOLLOW;
    int fd;
    do fd = ::open(nome, modo, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && (flags & SQLITE_OPEN_READWRITE) && (errno == EACCES || errno == EROFS)) {
        // As SQLite does: a file that cannot be written is opened to read.
        do fd = ::open(nome, O_CLOEXEC | O_RDONLY | ((flags & SQLITE_OPEN_NOFOLLOW) ? O_NOFOLLOW : 0));
        while (fd < 0 && errno == EINTR);
        // The flags go back through flagsSaida, which is how SQLite learns that the file is
        // read-only.
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    if (fd < 0) return SQLITE_CANTOPEN;
    if (fd <= STDERR_FILENO) {
        // A stray write to a standard stream must never land in the database.
        const int alto = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        ::close(fd);
        if (alto < 0) return SQLITE_CANTOPEN;
        fd = alto;
    }
    // Built in the buffer SQLite allocated, whose size szOsFile guarantees.
    Arquivo* a = new (f) Arquivo;
    a->fd = fd;
    a->caminho = nome;
    a->base.pMethods = &metodos_;
    if (flagsSaida) *flagsSaida = flags;
    return SQLITE_OK;
}

// This and the calls below pass base_ and not the pointer received, since the stock functions
// expect their own structure.
int xDelete(sqlite3_vfs*, const char* nome, int sincronizar) { return base_->xDelete(base_, nome, sincronizar); }
int xAccess(sqlite3_vfs*, const char* nome, int flags, int* saida) { return base_->xAccess(base_, nome, flags, saida); }
int xFullPathname(sqlite3_vfs*, const char* nome, int n, char* saida) {
    return base_->xFullPathname(base_, nome, n, saida);
}
void* xDlOpen(sqlite3_vfs*, const char* nome) { return base_->xDlOpen(base_, nome); }
void xDlError(sqlite3_vfs*, int n, char* msg) { base_->xDlError(base_, n, msg); }
void (*xDlSym(sqlite3_vfs*, void* h, const char* s))(void) { return base_->xDlSym(base_, h, s); }
void xDlClose(sqlite3_vfs*, void* h) { base_->xDlClose(base_, h); }
int xRandomness(sqlite3_vfs*, int n, char* saida) { return base_->xRandomness(base_, n, saida); }
int xSleep(sqlite3_vfs*, int micro) { return base_->xSleep(base_, micro); }
int xCurrentTime(sqlite3_vfs*, double* t) { return base_->xCurrentTime(base_, t); }
int xGetLastError(sqlite3_vfs*, int n, char* s) { return base_->xGetLastError ? base_->xGetLastError(base_, n, s) : 0; }
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return base_->xCurrentTimeInt64(base_, t); }

}  // namespace

const char* vfsTravasProprias() {
    static std::once_flag uma;
    static bool registrado = false;
    std::call_once(uma, [] {
        base_ = sqlite3_vfs_find("unix");
        // Version 2 is the first with xCurrentTimeInt64, which is forwarded without a check.
        if (!base_ || base_->iVersion < 2) return;
        vfs_.iVersion = 2;
        // The same buffer holds either an Arquivo or a stock file, depending on the branch xOpen
        // takes, so it must fit the larger.
        vfs_.szOsFile = std::max(int(sizeof(Arquivo)), base_->szOsFile);
        vfs_.mxPathname = base_->mxPathname;
        vfs_.zName = kNome;
        vfs_.xOpen = xOpen;
        vfs_.xDelete = xDelete;
        vfs_.xAccess = xAccess;
        vfs_.xFullPathname = xFullPathname;
        vfs_.xDlOpen = xDlOpen;
        vfs_.xDlError = xDlError;
        vfs_.xDlSym = xDlSym;
        vfs_.xDlClose = xDlClose;
        vfs_.xRandomness = xRandomness;
        vfs_.xSleep = xSleep;
        vfs_.xCurrentTime = xCurrentTime;
        vfs_.xGetLastError = xGetLastError;
        vfs_.xCurrentTimeInt64 = xCurrentTimeInt64;
        // The 0 leaves the default access unchanged: only connections that name this one use it.
        registrado = sqlite3_vfs_register(&vfs_, 0) == SQLITE_OK;
    });
    // The outcome of the first call is kept; a failed registration is not tried again.
    return registrado ? kNome : nullptr;
}

}  // namespace brelmok::db
