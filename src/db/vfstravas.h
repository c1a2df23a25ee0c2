#pragma once
// The embedded database's file access for SQLite: the stock "unix" access,
// except that the database file and its shared-memory index are locked with
// open-file-description locks (F_OFD_SETLK) held on this connection's own
// descriptors. POSIX record locks, which SQLite uses by default, belong to
// the process and vanish when any descriptor of the same file is closed in
// it: a file dialog sniffing the database's type, a backup read, anything
// that opens and closes the file would silently drop the connection's locks
// and let another process checkpoint and delete the write-ahead log under
// it. These locks go only with this connection's descriptors, and they
// conflict with the POSIX locks of every other SQLite process, so the file
// stays shared with them as before.

namespace brelmok::db {

// Registers the access once (thread-safe) and returns its name, for the
// "vfs" parameter of the database's URI. Null when it cannot be registered.
const char* vfsTravasProprias();

}  // namespace brelmok::db
