// Git change-mark services for the margin's tests and benchmark: they answer only what the test
// hands them between frames, and record what the margin asked.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "alteracoes.h"
#include "ui_note.h"

namespace margem_fakes {

// Lets a test play both services behind ui_note::Margem from one Servicos, shared by pointer among
// the test, the Consulta and the Comparador. margem() gives the margin the factories that build
// these two on demand. What the margin asks is appended to the shared lists, and an answer appears
// once the test calls responder() or comparar(), or has set responde_com beforehand. The two
// classes keep no state of their own, so the test can change the outcome between any two frames.
struct PedidoFeito {
    std::string rel;
    std::uint64_t versao = 0;
    bool forcar = false;
};

struct Servicos {
    // The baseline service.
    int consultas_iniciadas = 0;
    bool consulta_inicia = true;
    std::vector<PedidoFeito> pedidos;
    std::map<std::string, alteracoes::Referencia> respostas;
    // How many answers each note has had, read as 0 when it has none; esquecer() removes the
    // entry, so the count starts over.
    std::map<std::string, std::uint64_t> versoes;
    // Asked for and not yet answered. Two requests for one note leave one entry here but two in
    // `pedidos`.
    std::set<std::string> pendentes;
    std::vector<std::string> esquecidos;
    // The comparison service.
    int comparadores_iniciados = 0;
    bool comparador_inicia = true;
    bool comparador_vivo = true;
    std::vector<alteracoes::IdTrabalho> trabalhos;
    std::optional<alteracoes::Comparacao> resultado;
    std::optional<alteracoes::Diff> responde_com;  // every job answered at once with it

    // The baseline service answers for `rel`.
    void responder(const std::string& rel, alteracoes::Referencia referencia) {
        respostas.insert_or_assign(rel, std::move(referencia));
        ++versoes[rel];
        pendentes.erase(rel);
    }
    // The comparison service finishes the last job it was given with `diff`.
    void comparar(alteracoes::Diff diff) {
        // The result carries the id of the last job, so at least one job must have been recorded
        // before this is called.
        resultado = alteracoes::Comparacao{
            trabalhos.back(), std::make_shared<const alteracoes::Diff>(std::move(diff))};
    }
};

class Consulta : public alteracoes::Consulta {
public:
    explicit Consulta(std::shared_ptr<Servicos> s) : s_(std::move(s)) {}
    void pedir(const std::filesystem::path&, std::string_view rel, std::uint64_t versao,
               bool forcar) override {
        s_->pedidos.push_back({std::string(rel), versao, forcar});
        s_->pendentes.insert(std::string(rel));
    }
    const alteracoes::Referencia* ler(const std::filesystem::path&, std::string_view rel) override {
        const auto found = s_->respostas.find(std::string(rel));
        // Points into the map: a later responder() changes the value behind it, and esquecer()
        // ends its life.
        return found == s_->respostas.end() ? nullptr : &found->second;
    }
    std::uint64_t versao(const std::filesystem::path&, std::string_view rel) override {
        const auto found = s_->versoes.find(std::string(rel));
        return found == s_->versoes.end() ? 0 : found->second;
    }
    bool pendente(const std::filesystem::path&, std::string_view rel) override {
        return s_->pendentes.contains(std::string(rel));
    }
    void esquecer(const std::filesystem::path&, std::string_view rel) override {
        s_->esquecidos.emplace_back(rel);
        s_->respostas.erase(std::string(rel));
        s_->versoes.erase(std::string(rel));
        s_->pendentes.erase(std::string(rel));
    }

private:
    std::shared_ptr<Servicos> s_;
};

class Comparador : public alteracoes::Comparador {
public:
    explicit Comparador(std::shared_ptr<Servicos> s) : s_(std::move(s)) {}
    bool pedir(alteracoes::IdTrabalho id, alteracoes::Texto, alteracoes::Texto) override {
        if (!s_->comparador_vivo) return false;
        s_->trabalhos.push_back(std::move(id));
        // The job is recorded first because comparar() takes its id from the back of `trabalhos`;
        // the diff is copied so that it can answer the next job too.
        if (s_->responde_com) s_->comparar(*s_->responde_com);
        return true;
    }
    std::optional<alteracoes::Comparacao> ler() override {
        // Empties the slot, so a result is handed over once; moving out of the optional would
        // leave it engaged.
        return std::exchange(s_->resultado, std::nullopt);
    }

private:
    std::shared_ptr<Servicos> s_;
};

// A margin whose services are these fakes.
inline ui_note::Margem margem(const std::shared_ptr<Servicos>& s, bool desligado = false) {
    return ui_note::Margem(
        desligado,
        [s](alteracoes::Repintar)
            -> std::expected<std::unique_ptr<alteracoes::Consulta>, std::string> {
            // Counted before the outcome is chosen, so failed starts are counted too.
            ++s->consultas_iniciadas;
            if (!s->consulta_inicia) return std::unexpected(std::string("sem linha de execução"));
            return std::make_unique<Consulta>(s);
        },
        [s](alteracoes::Repintar)
            -> std::expected<std::unique_ptr<alteracoes::Comparador>, std::string> {
            ++s->comparadores_iniciados;
            if (!s->comparador_inicia) return std::unexpected(std::string("sem linha de execução"));
            return std::make_unique<Comparador>(s);
        });
}

}  // namespace margem_fakes
