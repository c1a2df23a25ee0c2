#include "plataforma.h"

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
    return mostrar(c, dono) == Botao::Sim;
}

void Plataforma::relatarErro(const QString& texto, QWidget* dono) { erro(texto, dono); }

}  // namespace brelmok::plataforma
