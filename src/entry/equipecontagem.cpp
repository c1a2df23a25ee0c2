/*
 * Applies numbered scans from several devices to one shared adjustment, keeping a separate order,
 * undo list and tally for each. A device must go through parear before aplicar answers it; aplicar
 * settles repeats and gaps by number, then aplicarUma hands a new scan to leitura_ with the device
 * as origin. Shares per device are read back from the lines' parcels, which totais sums and
 * retirar takes off.
 */
#include "entry/equipecontagem.h"

#include <algorithm>
#include <cmath>

namespace brelmok::adjust {

EquipeContagem::EquipeContagem(AjusteEmCurso& ajuste, ContagemPorLeitura& leitura) : ajuste_(ajuste), leitura_(leitura) {}

qint64 EquipeContagem::parear(const QString& id, const QString& nome, const QString& endereco, const QDateTime& agora) {
    // Pairing again reuses the existing record, so tallies, undo list and kept answers survive a
    // change of name or address.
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
    // With 5 applied last, a batch of 4, 5, 6, 8 answers 4 and 5 as repeats, applies 6 and stops
    // at 8. While aceitando_ is off, repeats are still answered but 6 would stop the batch.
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
        // A refused scan uses up its number too; otherwise the device's next scan would look like
        // a gap and be held back.
        d.ultimaSeq = e.seq;
        x.ok ? ++d.leituras : ++d.recusadas;
        d.respostas[e.seq] = x;
        // The map is ordered by number, so the first entry is the oldest answer.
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
    const ContagemPorLeitura::Resultado l =
        e.desfazer ? leitura_.desfazerDe(d.contadas, origem(d, e.seq), QStringLiteral("nenhuma leitura deste aparelho para desfazer"))
                   : leitura_.ler(e.texto.trimmed(), campos, formato, origem(d, e.seq));
    if (!l.contada) {
        x.motivo = l.motivo;
        return x;
    }
    x.ok = true;
    x.quantidade = l.quantidade;
    x.produto = l.produto;
    // The line's total; none when an undo took the line away.
    const ItensAjuste& itens = ajuste_.itens();
    x.totalProduto = l.linha >= 0 ? itens.numeros(l.linha).quantidade : 0;
    // The line's own code is kept, not the text scanned, because an undo looks for the line by
    // code. A "12x" pack is stored as one entry of 12, so one undo takes back all twelve.
    if (!e.desfazer) d.contadas.push_back({itens.celula(l.linha, ColCodigo), x.quantidade});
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
    // Works for an unpaired id as well, since the shares are on the lines. Number 0 lies below the
    // first scan number, 1.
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
    // These scans are already off the lines, so a later undo must not find them. ultimaSeq stays,
    // and numbering goes on.
    if (it != dispositivos_.end()) it->second.contadas.clear();
    return mudadas;
}

void EquipeContagem::encerrar(bool esquecerNumeros) {
    dispositivos_.clear();
    // Numbers left with the adjustment are picked up again by parear.
    if (esquecerNumeros) ajuste_.esquecerDispositivos();
    aceitando_ = true;
}

}  // namespace brelmok::adjust
