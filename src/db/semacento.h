#pragma once
// Text comparison on SQLite as the store's SQL Server collation
// (Latin1_General_CI_AI) does it: case and accents ignored. Registered on
// every connection opened by Qt's SQLite driver: the collation CI_AI for
// ORDER BY, and LIKE itself (two and three arguments) so that no statement
// text changes between the two databases.

#include <QString>

struct sqlite3;

namespace brelmok::db {

// The collation's name in SQLite statements ("ORDER BY x COLLATE CI_AI").
inline const QString kColacaoSemAcento = QStringLiteral("CI_AI");

// Registers the collation and the LIKE on the connection; false on failure.
bool registrarSemAcento(sqlite3* db);

// The folded form of a code point: lower case, Latin-1 letters without their
// accent (Á, à, â, ã, ä, å -> a; Ç -> c...). Other code points as they are.
char32_t dobrar(char32_t c);

// Collation order: folded text first, then the bytes, so that different
// spellings of one word sit together and the order stays total.
int compararSemAcento(const char* a, int na, const char* b, int nb);

// LIKE with '%', '_' and an optional escape character (0: none), folded.
bool casaSemAcento(const char* padrao, int np, const char* texto, int nt, char32_t escape);

}  // namespace brelmok::db
