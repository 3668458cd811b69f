// How the git change marks' values read in a failed expectation.
#pragma once

#include <gtest/gtest.h>

#include <expected>
#include <ostream>
#include <string>
#include <variant>

#include "alteracoes.h"
#include "alteracoes_git.h"

namespace alteracoes {

inline void PrintTo(const Motivo& motivo, std::ostream* os) {
    *os << "Motivo(" << motivo.exibicao() << ")";
}

inline void PrintTo(const Referencia& referencia, std::ostream* os) {
    // Quotes keep an empty text or a trailing newline visible, and set a text apart from a reason.
    if (const auto* texto = std::get_if<std::string>(&referencia)) {
        *os << "texto \"" << *texto << "\"";
    } else {
        PrintTo(std::get<Motivo>(referencia), os);
    }
}

// The size is that of the whole output, but at most 200 bytes are shown, so a huge output does not
// flood the report. "nenhum" stands for an exit code that is not known.
inline void PrintTo(const SaidaGit& saida, std::ostream* os) {
    *os << "SaidaGit(" << saida.bytes.size() << " bytes \"" << saida.bytes.substr(0, 200)
        << "\", código " << (saida.codigo ? std::to_string(*saida.codigo) : "nenhum")
        << (saida.excedeu ? ", excedeu" : "") << ")";
}

inline void PrintTo(const Diff& diff, std::ostream* os) {
    *os << "marcas [";
    // One character per entry: '.' for no mark, 'A' for Adicionada, 'M' for any other. No mark
    // then an added one, with two removals at linha 5, reads "marcas [.A] remoções [ 2@5 ]".
    for (const auto& marca : diff.marcas) {
        *os << (!marca ? '.' : *marca == Marca::Adicionada ? 'A' : 'M');
    }
    *os << "] remoções [";
    for (const Removido& r : diff.remocoes) *os << " " << r.quantidade << "@" << r.linha;
    *os << " ]" << (diff.aproximado ? " aproximado" : "");
}

// Found through the error type's namespace, for every expected value with a Motivo.
template <class T>
void PrintTo(const std::expected<T, Motivo>& valor, std::ostream* os) {
    // PrintToString picks the printer for T, including those above.
    if (valor) {
        *os << ::testing::PrintToString(*valor);
    } else {
        PrintTo(valor.error(), os);
    }
}

}  // namespace alteracoes
