#pragma once
// The team count: several devices (phones, their wedge scanners) counting
// into the open balance by scanner, each scan through the same rules as a
// scan at the workstation (ContagemPorLeitura: labels, packs, fractions, the
// screen's list). Every device numbers its scans; a scan is applied once,
// in the device's order, whatever the network repeats: a number already
// applied is answered again and never counted twice, one beyond the next is
// left for later. The change and its number go into the journal in one
// record (the adjustment's origin), so a crash keeps both or neither. No
// network and no widgets here.

#include <QDateTime>
#include <QString>
#include <deque>
#include <map>
#include <vector>

#include "entry/contagemleitura.h"

namespace brelmok::adjust {

class EquipeContagem {
public:
    EquipeContagem(AjusteEmCurso& ajuste, ContagemPorLeitura& leitura);

    struct Entrada {
        qint64 seq = 0;
        bool desfazer = false;  // the device's own last scan taken back
        QString texto;          // what was scanned or typed ("12x" before a code for a pack)
    };
    struct Resultado {
        qint64 seq = 0;
        bool ok = false;
        bool repetida = false;  // applied before; its answer no longer kept
        QString motivo;         // why not, when not ok
        QString produto;        // "<code> - <description>"
        double quantidade = 0;  // what this scan added (negative for an undo)
        double totalProduto = 0;
    };
    struct Totais {
        double dispositivo = 0;  // units the device has on the lines now
        int leituras = 0, recusadas = 0;
        double geral = 0;  // units of the whole count
    };
    struct Dispositivo {
        QString id, nome, endereco;
        qint64 ultimaSeq = 0;
        int leituras = 0, recusadas = 0;
        QDateTime ultimoContato;
        std::deque<Resultado> ultimas;                  // the latest answers, newest last
        std::vector<ContagemPorLeitura::Contada> contadas;  // its scans, for its undo
        std::map<qint64, Resultado> respostas;         // answers kept for repeats
    };

    // A device joins (or comes back, renamed): the next number it should send.
    qint64 parear(const QString& id, const QString& nome, const QString& endereco, const QDateTime& agora);
    // Whether scans may change the lines now (not while a posting is being
    // confirmed).
    void setAceitando(bool aceitando) { aceitando_ = aceitando; }
    bool aceitando() const { return aceitando_; }
    // The entries in order, each answered; stops at a number beyond the next
    // one expected. 'campos' and 'formatoQuantidade' as for a scan at the
    // workstation. A device never paired gets nothing.
    std::vector<Resultado> aplicar(const QString& id, const std::vector<Entrada>& entradas, const CamposEntrada& campos,
                                   const QString& formatoQuantidade, const QDateTime& agora);
    qint64 proxima(const QString& id) const;
    Totais totais(const QString& id) const;
    // The workstation takes back everything the device has on the lines;
    // returns the lines changed. Its later scans count again.
    int retirar(const QString& id);
    const std::map<QString, Dispositivo>& dispositivos() const { return dispositivos_; }
    bool conhecido(const QString& id) const { return dispositivos_.count(id) > 0; }
    // The team count over: the devices forgotten here. Their numbers stay
    // with the adjustment (a team count opened again for the same lines goes
    // on from them) unless 'esquecerNumeros': the lines are gone (posted,
    // cancelled) and the next count is another.
    void encerrar(bool esquecerNumeros);

    static constexpr int kUltimas = 8;
    static constexpr int kRespostas = 2000;

private:
    Resultado aplicarUma(Dispositivo& d, const Entrada& e, const CamposEntrada& campos, const QString& formato);
    OrigemEquipe origem(const Dispositivo& d, qint64 seq) const { return {d.id, d.nome, seq}; }

    AjusteEmCurso& ajuste_;
    ContagemPorLeitura& leitura_;
    std::map<QString, Dispositivo> dispositivos_;
    bool aceitando_ = true;
};

}  // namespace brelmok::adjust
