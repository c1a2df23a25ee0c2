#include "semacento.h"

#include <sqlite3.h>

#include <array>
#include <cstring>

namespace brelmok::db {

namespace {

using Byte = unsigned char;

// Folded form of every code point below 0x100.
constexpr std::array<char32_t, 256> kDobra = [] {
    std::array<char32_t, 256> t{};
    for (char32_t c = 0; c < 256; ++c) t[c] = c;
    for (char32_t c = 'A'; c <= 'Z'; ++c) t[c] = c + 32;
    const char* const latin1 =  // 0xC0..0xFF, '.' for "no plain letter"
        "aaaaaa.ceeeeiiii.nooooo.ouuuuy.."
        "aaaaaa.ceeeeiiii.nooooo.ouuuuy.y";
    for (char32_t c = 0xC0; c <= 0xFF; ++c) {
        const char b = latin1[c - 0xC0];
        if (b != '.') t[c] = char32_t(b);
    }
    // Letters with no plain form still ignore case.
    t[0xC6] = 0xE6;  // Æ
    t[0xD0] = 0xF0;  // Ð
    t[0xDE] = 0xFE;  // Þ
    return t;
}();

bool continuacao(Byte b) { return (b & 0xC0) == 0x80; }

// The code point at p, p moved past it. A byte that starts no valid sequence
// stands for itself, out of the range of letters, so that it matches only
// itself.
inline char32_t ler(const Byte*& p, const Byte* fim) {
    const Byte c = *p++;
    if (c < 0x80) return c;
    const std::ptrdiff_t resto = fim - p;
    if (c >= 0xC2 && c < 0xE0 && resto >= 1 && continuacao(p[0])) {
        const char32_t r = (char32_t(c & 0x1F) << 6) | (p[0] & 0x3F);
        p += 1;
        return r;
    }
    if (c >= 0xE0 && c < 0xF0 && resto >= 2 && continuacao(p[0]) && continuacao(p[1])) {
        const char32_t r = (char32_t(c & 0x0F) << 12) | (char32_t(p[0] & 0x3F) << 6) | (p[1] & 0x3F);
        p += 2;
        return r;
    }
    if (c >= 0xF0 && c < 0xF5 && resto >= 3 && continuacao(p[0]) && continuacao(p[1]) && continuacao(p[2])) {
        const char32_t r = (char32_t(c & 0x07) << 18) | (char32_t(p[0] & 0x3F) << 12) | (char32_t(p[1] & 0x3F) << 6) |
                           (p[2] & 0x3F);
        p += 3;
        return r;
    }
    return 0x110000 + c;
}

// The folded code point at p, p moved past it; one table look-up for ASCII.
inline char32_t lerDobrado(const Byte*& p, const Byte* fim) {
    if (*p < 0x80) return kDobra[*p++];
    return dobrar(ler(p, fim));
}

int colacao(void*, int na, const void* a, int nb, const void* b) {
    return compararSemAcento(static_cast<const char*>(a), na, static_cast<const char*>(b), nb);
}

void like(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // like(pattern, text[, escape]); NULL anywhere gives NULL, as the built-in.
    const Byte* padrao = sqlite3_value_text(argv[0]);
    const Byte* texto = sqlite3_value_text(argv[1]);
    if (!padrao || !texto) return;
    const int np = sqlite3_value_bytes(argv[0]);
    const int nt = sqlite3_value_bytes(argv[1]);
    char32_t escape = 0;
    if (argc == 3) {
        const Byte* e = sqlite3_value_text(argv[2]);
        if (!e) return;
        const int ne = sqlite3_value_bytes(argv[2]);
        const Byte* p = e;
        if (ne > 0) escape = ler(p, e + ne);
        if (ne == 0 || p != e + ne) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
    }
    sqlite3_result_int(ctx, casaSemAcento(reinterpret_cast<const char*>(padrao), np, reinterpret_cast<const char*>(texto),
                                          nt, escape));
}

}  // namespace

char32_t dobrar(char32_t c) { return c < 0x100 ? kDobra[c] : c; }

int compararSemAcento(const char* a, int na, const char* b, int nb) {
    const Byte *pa = reinterpret_cast<const Byte*>(a), *fa = pa + na;
    const Byte *pb = reinterpret_cast<const Byte*>(b), *fb = pb + nb;
    while (pa < fa && pb < fb) {
        const char32_t x = lerDobrado(pa, fa), y = lerDobrado(pb, fb);
        if (x != y) return x < y ? -1 : 1;
    }
    if (pa < fa) return 1;
    if (pb < fb) return -1;
    const int r = std::memcmp(a, b, size_t(na < nb ? na : nb));
    if (r != 0) return r < 0 ? -1 : 1;
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

bool casaSemAcento(const char* padrao, int np, const char* texto, int nt, char32_t escape) {
    const Byte *p = reinterpret_cast<const Byte*>(padrao), *pf = p + np;
    const Byte *s = reinterpret_cast<const Byte*>(texto), *sf = s + nt;
    // The last '%' seen: where the pattern resumes, and the text position it
    // has swallowed up to. Only the last one ever needs to move on.
    const Byte *depoisEstrela = nullptr, *estrelaTexto = nullptr;
    for (;;) {
        if (p < pf) {
            const Byte* q = p;
            char32_t pc = ler(q, pf);
            bool literal = false;
            if (escape && pc == escape) {
                if (q == pf) return false;  // a trailing escape matches nothing
                pc = ler(q, pf);
                literal = true;
            }
            if (!literal && pc == U'%') {
                while (q < pf && *q == '%') ++q;
                if (q == pf) return true;  // a trailing '%' takes the rest
                depoisEstrela = p = q;
                estrelaTexto = s;
                continue;
            }
            if (s < sf) {
                const Byte* t = s;
                const char32_t sc = lerDobrado(t, sf);
                if ((!literal && pc == U'_') || dobrar(pc) == sc) {
                    p = q;
                    s = t;
                    continue;
                }
            }
        } else if (s == sf) {
            return true;
        }
        // A mismatch: the last '%' takes one more character, or it is over.
        if (!depoisEstrela || estrelaTexto >= sf) return false;
        (void)ler(estrelaTexto, sf);
        s = estrelaTexto;
        p = depoisEstrela;
    }
}

bool registrarSemAcento(sqlite3* db) {
    if (!db) return false;
    const QByteArray nome = kColacaoSemAcento.toLatin1();
    if (sqlite3_create_collation_v2(db, nome.constData(), SQLITE_UTF8, nullptr, colacao, nullptr) != SQLITE_OK) return false;
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    for (int n : {2, 3})
        if (sqlite3_create_function_v2(db, "like", n, flags, nullptr, like, nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
    return true;
}

}  // namespace brelmok::db
