// The one shell session of a vault window: where it starts, which shell it tries in turn, the
// warnings of the start the user should see, and the shell's exit. The session never touches
// the application; the panel holds it and reads it every frame.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/widgets/terminal_view.h"
#include "launcher.h"
#include "platform/channel.h"
#include "shells.h"

namespace terminal {

// The shell of the current start has exited.
struct Evento {
    bool operator==(const Evento&) const = default;
};

// What a start asks of the computer; tests replace each part.
struct Ambiente {
    // A variable of the process environment; none when it is not set.
    std::function<std::optional<std::string>(const char* nome)> variavel;
    // Creates the terminal's back end for one shell (the real one starts it on a pseudo
    // terminal); the error is the system's text.
    std::function<std::expected<std::unique_ptr<gui::term::Backend>, std::string>(
        gui::term::Launch)>
        criar_backend;
    // The shells found, for a preferred kind, in trial order.
    std::function<std::vector<shells::Shell>(shells::TipoShell, const shells::Raizes&)> candidatos;
    // Where the shells live, how they run and how the vault's path is judged.
    shells::Regras regras = shells::Regras::da_plataforma();
    // Answers whether the vault folder and each shell's executable are there.
    std::shared_ptr<const launcher::Disco> disco = std::make_shared<launcher::DiscoReal>();
    static Ambiente real();
};

class Sessao {
public:
    // A session already started, or the message of the failed start.
    static std::expected<Sessao, std::string> abrir(std::shared_ptr<gui::RepaintRequests> contexto,
                                                    std::filesystem::path pasta,
                                                    shells::TipoShell preferido,
                                                    Ambiente ambiente = Ambiente::real());

    Sessao(Sessao&&) noexcept;
    Sessao& operator=(Sessao&&) noexcept;
    ~Sessao();  // ends the shell as `encerrar` does

    std::expected<void, std::string> iniciar();
    std::expected<void, std::string> reiniciar();
    void encerrar();
    // The exit of the current start's shell, at most once; never waits.
    std::vector<Evento> drenar();
    void redimensionar(gui::Vec2 area, gui::Vec2 celula);

    gui::term::Backend* backend() const;
    const std::optional<shells::Shell>& shell() const;
    bool ativo() const;
    std::uint64_t inicio() const;
    // The warnings of the last successful start, taken away: each is shown once.
    std::vector<std::string> tomar_avisos();

private:
    // Where a start runs its shell, and the warning when that is not the vault folder.
    struct PastaDeTrabalho {
        std::optional<std::filesystem::path> pasta;
        std::optional<std::string> aviso;
    };

    Sessao(std::shared_ptr<gui::RepaintRequests> contexto, std::filesystem::path pasta,
           shells::TipoShell preferido, Ambiente ambiente);
    std::optional<std::filesystem::path> pasta_do_usuario() const;
    PastaDeTrabalho pasta_de_trabalho(const std::optional<std::filesystem::path>& usuario) const;
    std::expected<std::unique_ptr<gui::term::Backend>, std::string> iniciar_shell(
        const shells::Shell& shell, std::uint64_t numero,
        std::optional<std::filesystem::path> pasta) const;

    Ambiente ambiente_;
    std::shared_ptr<gui::RepaintRequests> contexto_;
    // Every back end sends into a copy of this handle; the session alone takes from it.
    gui::term::Sender canal_;
    shells::Raizes raizes_;
    std::filesystem::path pasta_;
    shells::TipoShell preferido_;
    std::unique_ptr<gui::term::Backend> backend_;
    std::vector<std::string> avisos_;
    std::optional<shells::Shell> shell_;
    std::uint64_t inicio_ = 0;
    bool ativo_ = false;
};

// The bindings the panel adds to the view's own: a primary click with Ctrl opens nothing, and
// Ctrl+U sends 0x15.
std::vector<gui::term::Binding> atalhos();

}  // namespace terminal
