#include "entry/equipecontagem.h"

#include <algorithm>
#include <cmath>

namespace brelmok::adjust {

EquipeContagem::EquipeContagem(AjusteEmCurso& ajuste, ContagemPorLeitura& leitura) : ajuste_(ajuste), leitura_(leitura) {}

qint64 EquipeContagem::parear(const QString& id, const QString& nome, const QString& endereco, const QDateTime& agora) {
    Dispositivo& d = dispositivos_[id];
    d.id = id;
    d.nome = nome;
    d.endereco = endereco;
    d.ultimoContato = agora;
    // A journal brought back after a crash knows the numbers it applied.
    if (const auto it = ajuste_.dispositivos().find(id); it != ajuste_.dispositivos().end())
        d.ultimaSeq = std::max(d.ultimaSeq, it->second.ultimaSeq);
    return d.ultimaSeq + 1;
}

qint64 EquipeContagem::proxima(const QString& id) const {
    const auto it = dispositivos_.find(id);
    return it == dispositivos_.end() ? 1 : it->second.ultimaSeq + 1;
}

std::vector<EquipeContagem::Resultado> EquipeContagem::aplicar(const QString& id, const std::vector<Entrada>& entradas,
                                                               const CamposEntrada& campos, const QString& formato,
                                                               const QDateTime& agora) {
    std::vector<Resultado> r;
    const auto it = dispositivos_.find(id);
    if (it == dispositivos_.end()) return r;
    Dispositivo& d = it->second;
    d.ultimoContato = agora;
    for (const Entrada& e : entradas) {
        if (e.seq <= d.ultimaSeq) {
            const auto guardada = d.respostas.find(e.seq);
            if (guardada != d.respostas.end()) {
                r.push_back(guardada->second);
            } else {
                Resultado x;
                x.seq = e.seq;
                x.ok = true;
                x.repetida = true;
                r.push_back(x);
            }
            continue;
        }
        if (e.seq != d.ultimaSeq + 1 || !aceitando_) break;
        Resultado x = aplicarUma(d, e, campos, formato);
        d.ultimaSeq = e.seq;
        x.ok ? ++d.leituras : ++d.recusadas;
        d.respostas[e.seq] = x;
        if (int(d.respostas.size()) > kRespostas) d.respostas.erase(d.respostas.begin());
        d.ultimas.push_back(x);
        if (int(d.ultimas.size()) > kUltimas) d.ultimas.pop_front();
        r.push_back(x);
    }
    return r;
}

EquipeContagem::Resultado EquipeContagem::aplicarUma(Dispositivo& d, const Entrada& e, const CamposEntrada& campos,
                                                     const QString& formato) {
    Resultado x;
    x.seq = e.seq;
    const ItensAjuste& itens = ajuste_.itens();
    auto descrever = [&](const QString& codigo) {
        const int linha = itens.primeiraLinha(codigo);
        x.produto = linha >= 0 ? codigo + QStringLiteral(" - ") + itens.celula(linha, ColDescricao).trimmed() : codigo;
        x.totalProduto = linha >= 0 ? itens.numeros(linha).quantidade : 0;
    };
    if (e.desfazer) {
        // Its own scans only, the latest still on a line.
        while (!d.contadas.empty()) {
            const ContagemPorLeitura::Contada u = d.contadas.back();
            d.contadas.pop_back();
            if (itens.primeiraLinha(u.codigo) < 0) continue;  // removed or posted since
            const QString descricao = itens.celula(itens.primeiraLinha(u.codigo), ColDescricao).trimmed();
            const ContagemPorLeitura::Resultado t = leitura_.tirar(u.codigo, u.quantidade, origem(d, e.seq));
            if (!t.contada) {
                d.contadas.push_back(u);
                x.motivo = t.motivo;
                return x;
            }
            x.ok = true;
            x.quantidade = -u.quantidade;
            descrever(u.codigo);
            if (x.totalProduto == 0) x.produto = u.codigo + QStringLiteral(" - ") + descricao;
            return x;
        }
        x.motivo = QStringLiteral("nenhuma leitura deste aparelho para desfazer");
        return x;
    }
    const ContagemPorLeitura::Resultado l = leitura_.ler(e.texto.trimmed(), campos, formato, origem(d, e.seq));
    if (!l.contada) {
        x.motivo = l.motivo;
        return x;
    }
    const QString codigo = itens.celula(l.linha, ColCodigo);
    x.ok = true;
    x.quantidade = l.quantidade;
    descrever(codigo);
    d.contadas.push_back({codigo, x.quantidade});
    return x;
}

EquipeContagem::Totais EquipeContagem::totais(const QString& id) const {
    Totais t;
    const ItensAjuste& itens = ajuste_.itens();
    for (int i = 0; i < itens.linhas(); ++i) {
        const LinhaAjuste& n = itens.numeros(i);
        t.geral += n.quantidade;
        for (const Parcela& p : n.parcelas)
            if (p.dispositivo == id) t.dispositivo += p.quantidade;
    }
    if (const auto it = dispositivos_.find(id); it != dispositivos_.end()) {
        t.leituras = it->second.leituras;
        t.recusadas = it->second.recusadas;
    }
    return t;
}

int EquipeContagem::retirar(const QString& id) {
    const auto it = dispositivos_.find(id);
    const OrigemEquipe o = it != dispositivos_.end() ? origem(it->second, 0) : OrigemEquipe{id, {}, 0};
    int mudadas = 0;
    // Line by line from the last: a line removed moves only those below it.
    const ItensAjuste& itens = ajuste_.itens();
    for (int i = itens.linhas() - 1; i >= 0; --i) {
        double parcela = 0;
        for (const Parcela& p : itens.numeros(i).parcelas)
            if (p.dispositivo == id) parcela = p.quantidade;
        if (std::abs(parcela) < 1e-9) continue;
        if (leitura_.tirar(itens.celula(i, ColCodigo), parcela, o).contada) ++mudadas;
    }
    if (it != dispositivos_.end()) it->second.contadas.clear();
    return mudadas;
}

void EquipeContagem::encerrar(bool esquecerNumeros) {
    dispositivos_.clear();
    if (esquecerNumeros) ajuste_.esquecerDispositivos();
    aceitando_ = true;
}

}  // namespace brelmok::adjust
