#pragma once

#include <QString>
#include <QStringList>

namespace brelmok::common {

// Section of Vostrel.ini that holds this program's workstation settings.
inline constexpr char kSecaoEstacao[] = "BRELMOK";

// Base of the CodificaSenha offset when the workstation does not set one. Every
// program that writes dsSenha of Senha and Permissao must use the same base.
inline constexpr int kBaseSenhaPadrao = 5;

// Workstation settings of section "BRELMOK" of Vostrel.ini that several layers
// use. (The connection's own keys, chaveCriptografia and DriverOdbc, are read
// by the application layer.)
//
//   BaseSenha=5                       whole number 1..254; anything else: 5
//   ComputadoresExcluidos=CAIXA01,GERENCIA
//                                     computers exempt from the option-621
//                                     provisioning of the login
//   chavePublicaAtualizacao=<base64>  public key that downloaded executables
//                                     must be signed with (update layer)
struct ConfiguracaoEstacao {
    int baseSenha = kBaseSenhaPadrao;
    QStringList computadoresExcluidos;  // trimmed, no empty entries
    QString chavePublicaAtualizacao;    // trimmed text; empty when absent

    // Reads Vostrel.ini in the program's folder (its name matched without
    // regard to case). A missing file or key gives the defaults; never throws.
    static ConfiguracaoEstacao ler(const QString& pastaPrograma);

    // True when the name equals one of the excluded computers exactly (case
    // included). An empty name is never excluded.
    bool computadorExcluido(const QString& nomeComputador) const;
};

}  // namespace brelmok::common
