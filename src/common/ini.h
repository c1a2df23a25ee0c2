#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace brelmok::common {

// A Windows-style INI file (sections, key=value, ";" and "#" comments).
//
// Sections and keys are matched without regard to case; values are kept
// exactly as written (backslashes, ";" inside a value, no quote or escape
// processing; blanks around them are trimmed). Comments survive a save.
// The file may be UTF-8 or Windows-1252, with CR LF or LF line ends: it is
// read as UTF-8 when its bytes are valid UTF-8, otherwise as Windows-1252, and
// written back in the same encoding and line ends (a new file: UTF-8, LF).
//
// Saving is atomic: a temporary file in the same folder replaces the file.
// One object is not meant to be shared between threads.
class ArquivoIni {
public:
    // Reads the file; a missing file gives an empty document.
    // Throws std::runtime_error when the file exists but cannot be read.
    explicit ArquivoIni(const QString& caminho);
    ~ArquivoIni();
    ArquivoIni(const ArquivoIni&) = delete;
    ArquivoIni& operator=(const ArquivoIni&) = delete;

    const QString& caminho() const;
    bool existia() const;  // the file existed when read

    QString valor(const QString& secao, const QString& chave, const QString& padrao = {}) const;
    bool contem(const QString& secao, const QString& chave) const;
    QStringList secoes() const;                      // in file order
    QStringList chaves(const QString& secao) const;  // in file order

    // Creates the section and key as needed; an existing key keeps its
    // spelling. Throws std::invalid_argument for a line break in any of the
    // three, "=" in the key or "]" in the section: the file could not hold them.
    void definir(const QString& secao, const QString& chave, const QString& valor);
    bool remover(const QString& secao, const QString& chave);

    // Writes the file. somenteDono: readable and writable by the owner only
    // (0600), set before any content is written. Throws std::runtime_error
    // naming the file when it cannot be written.
    void salvar(bool somenteDono = false);

    // One value; the default when the file, section or key is missing or the
    // file cannot be read.
    static QString ler(const QString& caminho, const QString& secao, const QString& chave, const QString& padrao = {});
    // Reads, sets one value and saves; the errors of the constructor,
    // definir() and salvar().
    static void gravar(const QString& caminho, const QString& secao, const QString& chave, const QString& valor,
                       bool somenteDono = false);

private:
    struct Dados;
    std::unique_ptr<Dados> d_;
};

}  // namespace brelmok::common
