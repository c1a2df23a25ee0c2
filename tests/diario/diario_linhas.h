#pragma once
// The lines the crashing workstation types, in order: distinct active demo
// products, whole and fractional quantities.

#include <QString>
#include <utility>
#include <vector>

namespace brelmok::teste {

inline std::vector<std::pair<QString, QString>> linhasDiario() {
    std::vector<std::pair<QString, QString>> v;
    for (int cd = 1; cd <= 40; ++cd) {
        const bool fracionado = cd == 21 || cd == 22 || cd == 30 || cd == 32;
        v.emplace_back(QString::number(cd), fracionado ? QStringLiteral("%1,25").arg(cd % 5) : QString::number(cd % 9 + 1));
    }
    return v;
}

}  // namespace brelmok::teste
