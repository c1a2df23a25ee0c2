/*
 * Builds the shorthand boxes on top of the one virtual call that shows a box, mostrar(), so an
 * implementation that overrides it serves them all. It also turns the exception being handled into
 * a text for the operator: relatarExcecaoAtual chooses the text by type, and relatarErro logs it
 * and then shows it as an error box.
 */
#include "plataforma.h"

#include <QDialog>

#include <QDebug>

#include <cstdio>
#include <new>

#include "guarda.h"

namespace brelmok::plataforma {

namespace {

Caixa caixaOk(TipoMensagem tipo, const QString& texto, const QString& titulo) {
    Caixa c;
    c.tipo = tipo;
    c.titulo = titulo;
    c.texto = texto;
    c.botoes = {Botao::Ok};
    return c;
}

}  // namespace

void Plataforma::mensagem(const QString& texto, QWidget* dono) { mostrar(caixaOk(TipoMensagem::Simples, texto, {}), dono); }

void Plataforma::informacao(const QString& texto, QWidget* dono, const QString& titulo) {
    mostrar(caixaOk(TipoMensagem::Informacao, texto, titulo), dono);
}

void Plataforma::aviso(const QString& texto, QWidget* dono, const QString& titulo) {
    mostrar(caixaOk(TipoMensagem::Aviso, texto, titulo), dono);
}

void Plataforma::erro(const QString& texto, QWidget* dono, const QString& titulo) {
    mostrar(caixaOk(TipoMensagem::Erro, texto, titulo), dono);
}

bool Plataforma::pergunta(const QString& texto, QWidget* dono, const QString& titulo, Botao padrao, TipoMensagem tipo) {
    Caixa c;
    c.tipo = tipo;
    c.titulo = titulo;
    c.texto = texto;
    c.botoes = {Botao::Sim, Botao::Nao};
    c.padrao = padrao;
    // Only Sim is a yes: Nenhum, the answer when no valid button was given, reads as a refusal
    // whatever 'padrao' was.
    return mostrar(c, dono) == Botao::Sim;
}

void Plataforma::relatarErro(const QString& texto, QWidget* dono) {
    // Logged too: the technician finds it after the operator has closed the box.
    qCritical().noquote() << texto;
    erro(texto, dono);
}

QString textoDoErro(const std::exception& e) {
    const QString t = QString::fromUtf8(e.what());
    // An empty what() would put up a blank box, so it gets a fixed text.
    return t.isEmpty() ? QStringLiteral("Erro inesperado.") : t;
}

void relatarExcecaoAtual(Plataforma& plataforma, QWidget* dono) noexcept {
    QString texto;
    try {
        try {
            // Rethrows the exception being handled to sort it by type; with none being handled, a
            // bare throw ends the process. The inner clauses go from bad_alloc to its base
            // std::exception, which would otherwise catch it first.
            throw;
        } catch (const std::bad_alloc&) {
            texto = QStringLiteral("Memória insuficiente.");
        } catch (const std::exception& e) {
            texto = textoDoErro(e);
        } catch (...) {
            texto = QStringLiteral("Erro inesperado.");
        }
        plataforma.relatarErro(texto, dono);
    } catch (...) {
        // The report itself failed: the error must still not leave the handler.
        std::fprintf(stderr, "brelmok: %s\n", texto.toLocal8Bit().constData());
    }
}

int Plataforma::executar(QDialog& dialogo) { return dialogo.exec(); }

}  // namespace brelmok::plataforma
