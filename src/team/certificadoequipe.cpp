/*
 * Obtains the certificate chain and private key a TLS server presents, and turns them into a Qt
 * TLS configuration. PEM text is the common form: it comes from configured files, from the pair
 * kept in the data folder, or from a newly generated pair, and each route ends in montar, which
 * checks it with OpenSSL and builds the Qt objects. Nothing is remembered in memory between calls;
 * the two files in the data folder are the only state. Failures leave through falhar as
 * exceptions, and obter swallows them only while trying its own stored pair.
 */
#include "team/certificadoequipe.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>
#include <stdexcept>
#include <vector>

namespace brelmok::equipe {

namespace {

// These deleters let unique_ptr own OpenSSL objects, so a throw from falhar halfway through a
// function still frees what was already built.
struct LiberaBio {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct LiberaX509 {
    void operator()(X509* x) const { X509_free(x); }
};
struct LiberaChave {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct LiberaExtensao {
    void operator()(X509_EXTENSION* e) const { X509_EXTENSION_free(e); }
};
struct LiberaBn {
    void operator()(BIGNUM* b) const { BN_free(b); }
};
using Bio = std::unique_ptr<BIO, LiberaBio>;
using X509Ptr = std::unique_ptr<X509, LiberaX509>;
using Chave = std::unique_ptr<EVP_PKEY, LiberaChave>;

[[noreturn]] void falhar(const QString& mensagem) {
    ERR_clear_error();  // OpenSSL's queue is per thread: leave nothing for the next caller
    throw std::runtime_error(mensagem.toStdString());
}

// The pointer refers to the BIO's own buffer, so the bytes are copied into the QByteArray before
// the caller's BIO is freed.
QByteArray textoDoBio(BIO* b) {
    char* dados = nullptr;
    const long n = BIO_get_mem_data(b, &dados);
    return QByteArray(dados, int(n));
}

// No passphrase prompt: a protected key is refused rather than asked for on a
// terminal nobody watches.
int semSenha(char*, int, int, void*) { return 0; }

// Returns the certificates in file order, which montar relies on: the first is taken as the
// server's own. The list is empty when none can be read.
std::vector<X509Ptr> lerCertificados(const QByteArray& pem) {
    std::vector<X509Ptr> lista;
    // The BIO reads the caller's bytes in place without copying them, so pem must outlive it.
    Bio b(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    while (X509* x = PEM_read_bio_X509(b.get(), nullptr, semSenha, nullptr)) lista.push_back(X509Ptr(x));
    ERR_clear_error();  // the end of the file reads as an error
    return lista;
}

// Returns null when no key can be read; montar turns that into the message for the operator.
Chave lerChave(const QByteArray& pem) {
    Bio b(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    Chave k(PEM_read_bio_PrivateKey(b.get(), nullptr, semSenha, nullptr));
    ERR_clear_error();
    return k;
}

QByteArray pemDoCertificado(X509* x) {
    Bio b(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(b.get(), x);
    return textoDoBio(b.get());
}

QByteArray pemDaChave(EVP_PKEY* k) {
    Bio b(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(b.get(), k, nullptr, nullptr, 0, nullptr, nullptr);
    return textoDoBio(b.get());
}

// QSslKey must be told the algorithm of the PEM it is given. Opaque serves here as the answer for
// any other type, such as Ed25519, and montar refuses it.
QSsl::KeyAlgorithm algoritmo(EVP_PKEY* k) {
    switch (EVP_PKEY_base_id(k)) {
        case EVP_PKEY_EC:
            return QSsl::Ec;
        case EVP_PKEY_RSA:
            return QSsl::Rsa;
        case EVP_PKEY_DSA:
            return QSsl::Dsa;
        default:
            return QSsl::Opaque;
    }
}

// Reads what Qt's TLS takes from the two PEM texts; 'nomeCert' and 'nomeChave'
// name the files in messages. Throws when either is unusable or they do not
// belong together.
CertificadoEquipe montar(const QByteArray& pemCert, const QByteArray& pemChave, const QString& nomeCert,
                         const QString& nomeChave) {
    std::vector<X509Ptr> certs = lerCertificados(pemCert);
    if (certs.empty())
        falhar(QStringLiteral("O arquivo %1 não contém um certificado PEM válido.").arg(nomeCert));
    Chave k = lerChave(pemChave);
    if (!k)
        falhar(QStringLiteral("O arquivo %1 não contém uma chave privada PEM legível "
                              "(a chave não pode estar protegida por senha).")
                   .arg(nomeChave));
    // Compares the key with the first certificate only, so a chain file that starts with an
    // intermediate is refused here.
    if (X509_check_private_key(certs.front().get(), k.get()) != 1)
        falhar(QStringLiteral("A chave em %1 não corresponde ao certificado em %2.").arg(nomeChave, nomeCert));
    const QSsl::KeyAlgorithm alg = algoritmo(k.get());
    if (alg == QSsl::Opaque)
        falhar(QStringLiteral("O tipo da chave em %1 não é aceito; use uma chave EC ou RSA.").arg(nomeChave));

    CertificadoEquipe r;
    // Each certificate is written back to PEM because the Qt classes are built from encoded text,
    // not from OpenSSL's objects.
    for (const X509Ptr& x : certs) r.cadeia.push_back(QSslCertificate(pemDoCertificado(x.get()), QSsl::Pem));
    r.chave = QSslKey(pemDaChave(k.get()), alg, QSsl::Pem, QSsl::PrivateKey);
    if (r.chave.isNull() || r.cadeia.front().isNull())
        falhar(QStringLiteral("O certificado em %1 ou a chave em %2 não puderam ser usados.").arg(nomeCert, nomeChave));
    return r;
}

// 'oque' is a Portuguese phrase with its article, put into the messages. The size is tested before
// reading; exactly 1,048,576 bytes still passes.
QByteArray lerArquivo(const QString& caminho, const QString& oque) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        falhar(QStringLiteral("Não foi possível ler %1 %2: %3").arg(oque, caminho, f.errorString()));
    // A PEM file is a few kilobytes: a big one is something else.
    if (f.size() > 1024 * 1024) falhar(QStringLiteral("O arquivo %1 é grande demais para %2.").arg(caminho, oque));
    return f.readAll();
}

void adicionarExtensao(X509* x, int nid, const char* valor) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is both issuer and subject. The "hash" key identifier is computed from the
    // subject's public key, so X509_set_pubkey must come before the extensions.
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, LiberaExtensao> e(X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor));
    // X509_add_ext stores a copy, so the unique_ptr still frees its own; -1 appends at the end.
    if (!e || X509_add_ext(x, e.get(), -1) != 1)
        falhar(QStringLiteral("Não foi possível montar o certificado da Contagem em Equipe."));
}

// The self-signed certificate: EC P-256, ten years, the address in the
// subject alternative names beside localhost, so the page opens both from
// the phones and on the workstation itself.
std::pair<QByteArray, QByteArray> fazerCertificado(const QHostAddress& endereco) {
    Chave k(EVP_EC_gen("P-256"));
    if (!k) falhar(QStringLiteral("Não foi possível gerar a chave da Contagem em Equipe."));
    X509Ptr x(X509_new());
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(x.get(), 2);
    std::unique_ptr<BIGNUM, LiberaBn> serie(BN_new());
    // Every generated certificate has the same issuer name, so the random serial is what tells a
    // remade one from its predecessor.
    BN_rand(serie.get(), 128, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
    BN_to_ASN1_INTEGER(serie.get(), X509_get_serialNumber(x.get()));
    X509_gmtime_adj(X509_getm_notBefore(x.get()), -3600);  // a phone whose clock runs a little behind
    // Ten years of 365 days, 315,360,000 seconds from now, which fits a 32-bit long.
    X509_gmtime_adj(X509_getm_notAfter(x.get()), 10L * 365 * 24 * 3600);
    X509_set_pubkey(x.get(), k.get());
    X509_NAME* nome = X509_get_subject_name(x.get());
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("Brelmok Contagem em Equipe"), -1, -1, 0);
    // The name is copied, so the CN has to be in it already; equal issuer and subject mark the
    // certificate as self-signed.
    X509_set_issuer_name(x.get(), nome);
    QByteArray san = "DNS:localhost,IP:127.0.0.1";
    if (!endereco.isNull() && !endereco.isLoopback()) san = "IP:" + endereco.toString().toLatin1() + "," + san;
    adicionarExtensao(x.get(), NID_subject_alt_name, san.constData());
    adicionarExtensao(x.get(), NID_basic_constraints, "critical,CA:FALSE");
    adicionarExtensao(x.get(), NID_key_usage, "critical,digitalSignature");
    adicionarExtensao(x.get(), NID_ext_key_usage, "serverAuth");
    adicionarExtensao(x.get(), NID_subject_key_identifier, "hash");
    // Signing comes last because the signature covers all the fields and extensions set above. The
    // result is the signature's length, or zero on failure.
    if (X509_sign(x.get(), k.get(), EVP_sha256()) <= 0)
        falhar(QStringLiteral("Não foi possível assinar o certificado da Contagem em Equipe."));
    return {pemDoCertificado(x.get()), pemDaChave(k.get())};
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a throw before
// that leaves the previous file as it was.
void gravar(const QString& caminho, const QByteArray& bytes, bool soDono) {
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        falhar(QStringLiteral("Não foi possível gravar %1: %2").arg(caminho, f.errorString()));
    // Before the first byte: the key is never readable by others, not even
    // for an instant in the temporary file.
    if (soDono && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        falhar(QStringLiteral("Não foi possível restringir as permissões de %1.").arg(caminho));
    if (f.write(bytes) != bytes.size() || !f.commit())
        falhar(QStringLiteral("Não foi possível gravar %1: %2").arg(caminho, f.errorString()));
}

// Decides whether the stored pair is reused. Less than 30 days of validity left counts as expired,
// so renewal happens before the server presents an outdated certificate.
bool serveParaOEndereco(const CertificadoEquipe& c, const QHostAddress& endereco) {
    const QSslCertificate& cert = c.cadeia.front();
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    if (cert.expiryDate() < agora.addDays(30) || cert.effectiveDate() > agora) return false;
    if (endereco.isNull() || endereco.isLoopback()) return true;
    const auto nomes = cert.subjectAlternativeNames();
    // Entries are compared as addresses rather than as text, so different spellings of one IPv6
    // address still match.
    for (auto it = nomes.constBegin(); it != nomes.constEnd(); ++it)
        if (it.key() == QSsl::IpAddressEntry && QHostAddress(it.value()).isEqual(endereco)) return true;
    return false;
}

}  // namespace

CertificadoEquipe CertificadoEquipe::obter(const QString& pastaDados, const QHostAddress& endereco,
                                           const QString& arquivoCertificado, const QString& arquivoChave) {
    // True when exactly one of the two is set; the message names the empty one.
    if (arquivoCertificado.isEmpty() != arquivoChave.isEmpty())
        falhar(QStringLiteral("Configure EquipeCertificado e EquipeChave juntos, ou nenhum dos dois (falta %1).")
                   .arg(arquivoCertificado.isEmpty() ? QStringLiteral("EquipeCertificado")
                                                     : QStringLiteral("EquipeChave")));
    // Configured files skip serveParaOEndereco and are never rewritten: an error in them reaches
    // the caller instead of causing a new pair to be made.
    if (!arquivoCertificado.isEmpty())
        return montar(lerArquivo(arquivoCertificado, QStringLiteral("o certificado")),
                      lerArquivo(arquivoChave, QStringLiteral("a chave")), arquivoCertificado, arquivoChave);

    if (pastaDados.isEmpty()) falhar(QStringLiteral("Sem pasta de dados para o certificado da Contagem em Equipe."));
    if (!QDir().mkpath(pastaDados))
        falhar(QStringLiteral("Não foi possível criar a pasta %1 para o certificado da Contagem em Equipe.").arg(pastaDados));
    const QDir pasta(pastaDados);
    const QString caminhoCert = pasta.filePath(nomeCertificado());
    const QString caminhoChave = pasta.filePath(nomeChave());
    // Both files are needed; a lone one is ignored, and both are then written anew.
    if (QFileInfo::exists(caminhoCert) && QFileInfo::exists(caminhoChave)) {
        try {
            CertificadoEquipe c = montar(lerArquivo(caminhoCert, QStringLiteral("o certificado")),
                                         lerArquivo(caminhoChave, QStringLiteral("a chave")), caminhoCert, caminhoChave);
            // A readable pair that is near expiry or names another address falls through to
            // generation, just like a damaged one.
            if (serveParaOEndereco(c, endereco)) return c;
        } catch (const std::runtime_error&) {
            // Our own files, damaged or half-written by someone else: made again below.
        }
    }
    const auto [pemCert, pemChave] = fazerCertificado(endereco);
    // If writing stops between the two files, a new key may sit beside an old certificate. The
    // next call finds the mismatch in montar and makes the pair again.
    gravar(caminhoChave, pemChave, true);
    gravar(caminhoCert, pemCert, false);
    // Built from the bytes in memory rather than read back; the paths serve only for messages.
    return montar(pemCert, pemChave, caminhoCert, caminhoChave);
}

// Starts from a copy of the default configuration, so the settings below do not change other
// connections in the process.
QSslConfiguration CertificadoEquipe::configuracao() const {
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setLocalCertificateChain(cadeia);
    c.setPrivateKey(chave);
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    c.setProtocol(QSsl::TlsV1_2OrLater);
    return c;
}

}  // namespace brelmok::equipe
