// The vault's side files (favourites and folder colours) and the preferences as this window
// writes them. Another window may write the same files, so a save never writes this window's
// copy: it reads the file again, replays the operations not yet written and writes the result.
// A change that could not be written stays pending and is tried again 5 s later, in the vault it
// was made in only; a side file someone deleted while the vault was open is written again from
// the last known content.
//
// Index
//   [SECTION] Favourites     the save with its replay, the retries, the user's toggle
//   [SECTION] Folder colours the save, the retries, structural changes, the user's choices
//   [SECTION] Vanished files recreating a side file that disappeared
//   [SECTION] Preferences    the save with its retry
#include <fmt/format.h>

#include "app.h"
#include "app_folder_colour_panel.h"

namespace app {

namespace fs = std::filesystem;

// Only NotFound counts as vanished. Any other lstat error, such as a denied access, returns false,
// so a file that merely cannot be examined is never taken for a deleted one. Because lstat does
// not follow links, a link whose target is missing still counts as present.
bool arquivo_sumiu(const fs::path& raiz, std::string_view arquivo) {
    const auto info = platform::lstat(raiz / ".vellumark" / arquivo);
    return !info && info.error().kind == platform::ErrorKind::NotFound;
}

namespace {

// An empty pendente never equals a root, so changes noted without a vault match no open vault.
bool mesmo_cofre(const std::optional<fs::path>& pendente, const vault::Vault& vault) {
    return pendente == vault.root();
}

std::string msg_preservado(std::string_view prefixo, std::string_view nome) {
    return fmt::format("{} \"{}\" antes de ser substituído.", prefixo, nome);
}

constexpr std::string_view CORES_PRESERVADAS = "O arquivo de cores anterior foi guardado como";

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Favourites

std::optional<std::string> App::gravar_favoritos(std::optional<favoritos::Op> op, bool forcar) {
    // The returned text is a refusal for the caller to show. nullopt covers a finished save, a
    // change kept pending and the case of no open vault.
    if (!vault) return std::nullopt;
    LojaFavoritos& loja = favoritos;
    // Pending operations name paths of the vault they were made in, so they are dropped before the
    // replay can apply them to another one.
    if (!loja.pendentes.empty() && !mesmo_cofre(loja.cofre_pendente, *vault)) {
        loja.pendentes.clear();
        loja.cofre_pendente.reset();
        loja.falha_mostrada = false;
        toast("As mudanças pendentes de favoritos de outro cofre foram descartadas.");
    }
    // Looked up before the save, which may recreate the file and hide that it was gone.
    // arquivo_conhecido keeps a vault that never had the file from being reported as having lost
    // it.
    const bool sumiu = loja.arquivo_conhecido && arquivo_sumiu(vault->root(), "favoritos.json");

    std::size_t puladas = 0;
    // Older pending operations run first, so the new one acts on their result. A pending one that
    // fails is counted and passed over, while a failure of the new one ends the replay with its
    // error.
    const auto replay = [&](favoritos::Favoritos& dados) -> std::expected<bool, std::string> {
        bool mudou = false;
        for (const favoritos::Op& pendente : loja.pendentes) {
            const auto feito = pendente.aplicar(dados);
            if (!feito) {
                ++puladas;
            } else {
                mudou = mudou || *feito;
            }
        }
        if (op) {
            const auto feito = op->aplicar(dados);
            if (!feito) return std::unexpected(feito.error());
            // aplicar has already run above, so the short-circuit here only combines results and
            // skips no operation.
            mudou = mudou || *feito;
        }
        return mudou || forcar;
    };
    auto alterado = favoritos::alterar(vault->root(), loja.base, replay);

    if (alterado) {
        // The shown list is copied before base takes the same data by move; the reverse order
        // would copy a moved-from object.
        loja.mostrados = alterado->dados;
        ++loja.versao;
        loja.base = std::move(alterado->dados);
        if (alterado->gravou) {
            loja.arquivo_conhecido = true;
            loja.legado_absorvido = true;
        }
        // The recreation is announced only if the file was missing before the save and is there
        // after it.
        if (sumiu && !arquivo_sumiu(vault->root(), "favoritos.json")) {
            toast(
                "O arquivo de favoritos havia sumido com o app aberto; ele foi recriado com a "
                "última lista conhecida.");
        }
        // Both values are read before the reset below, because the choice of message depends on
        // the state before this save.
        const bool falha_antes = loja.falha_mostrada;
        const bool havia_pendentes = !loja.pendentes.empty();
        loja.falha_mostrada = false;
        loja.pendentes.clear();
        loja.cofre_pendente.reset();
        // Skipped operations left the queue with the others and are not tried again. With three
        // pending and two that fail, puladas is 2 and the message reports 2.
        if (puladas > 0) {
            toast(
                fmt::format("{} mudança(s) pendente(s) de favoritos não puderam ser aplicadas, "
                            "porque o item ou o grupo não existe mais.",
                            puladas));
        }
        if (alterado->preservado) {
            toast(msg_preservado("O arquivo de favoritos anterior foi guardado como",
                                 *alterado->preservado));
        } else if (falha_antes && havia_pendentes) {
            toast("Os favoritos foram gravados.");
        }
        return std::nullopt;
    }

    const armazenamento::Falha& falha = alterado.error();
    if (falha.repetivel) {
        // A forced rewrite with no new operation leaves the queue and its schedule as they were
        // and hands the message to the caller.
        if (forcar && !op) return falha.mensagem;
        // The change shows at once in mostrados but base stays as it was, so the next save replays
        // the operation from the queue. It must be applied before it is moved there.
        if (op) {
            (void)op->aplicar(loja.mostrados);
            ++loja.versao;
            loja.pendentes.push_back(std::move(*op));
        }
        loja.cofre_pendente = vault->root();
        loja.tentar_em = clock + ESPERA_NOVA_TENTATIVA;
        // One message per run of failures: the flag stays set through the retries until a save
        // succeeds or the queue is discarded.
        if (!loja.falha_mostrada) {
            loja.falha_mostrada = true;
            toast(fmt::format("{} A mudança fica pendente; nova tentativa automática em instantes.",
                              falha.mensagem));
        }
        return std::nullopt;
    }
    // A failure that repeating cannot cure refuses the new operation: it is neither shown nor
    // queued, and older pending ones stay.
    if (op) return falha.mensagem;
    // With no new operation to refuse, the queue itself is given up, which ends the periodic
    // retries.
    loja.pendentes.clear();
    loja.cofre_pendente.reset();
    loja.falha_mostrada = false;
    toast(fmt::format("{} As mudanças pendentes de favoritos foram descartadas.", falha.mensagem));
    return std::nullopt;
}

void App::tentar_favoritos_pendentes() {
    if (favoritos.pendentes.empty()) return;
    // The queue is still valid if it belongs to the open vault, or if there is no vault now and
    // there was none when it was noted. Otherwise it is discarded below without a message.
    if (vault ? mesmo_cofre(favoritos.cofre_pendente, *vault) : !favoritos.cofre_pendente) {
        // It reports and schedules the next try by itself.
        (void)gravar_favoritos(std::nullopt, false);
        return;
    }
    favoritos.pendentes.clear();
    favoritos.cofre_pendente.reset();
    favoritos.falha_mostrada = false;
}

void App::toggle_bookmark(std::string_view path) {
    // Read before the save, which changes mostrados, since the final message needs the earlier
    // state. mostrados includes pending changes, so a second toggle during a failure undoes the
    // first.
    const bool tem = favoritos.mostrados.contem(path);
    favoritos::Op op;
    if (tem) {
        op.acao = favoritos::Op::Remover{std::string(path)};
    } else {
        op.acao = favoritos::Op::Adicionar{std::string(path)};
    }
    if (auto recusa = gravar_favoritos(std::move(op), false)) {
        toast(std::move(*recusa));
        return;
    }
    toast(tem ? "Removido dos favoritos." : "Adicionado aos favoritos.");
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Folder colours

std::expected<std::optional<std::string>, std::string> App::gravar_cores(
    std::optional<folder_colors::Op> op, bool forcar) {
    // Success carries the name of a preserved older file, if there is one. Unlike the favourites
    // save, a failure queues nothing here: each caller decides whether its operation is kept or
    // refused.
    if (!vault) return std::nullopt;
    LojaCores& loja = cores;
    if (!loja.pendentes.empty() && !mesmo_cofre(loja.cofre_pendente, *vault)) {
        loja.pendentes.clear();
        loja.cofre_pendente.reset();
        loja.falha_mostrada = false;
        toast("As cores de pastas que não puderam ser gravadas em outro cofre foram descartadas.");
    }
    // Works on a copy, so that a failed save leaves the queue exactly as it was, without the new
    // operation.
    std::vector<folder_colors::Op> lista = loja.pendentes;
    if (op) lista.push_back(std::move(*op));
    const bool sumiu = loja.arquivo_conhecido && arquivo_sumiu(vault->root(), "pastas-cores.json");
    auto alterado = folder_colors::alterar_base(vault->root(), loja.base, lista, forcar);
    // Returning before any field is assigned keeps mostradas, base and the queue intact for a
    // later try.
    if (!alterado) return std::unexpected(std::move(alterado.error()));

    loja.mostradas = alterado->cores;
    loja.base = std::move(alterado->cores);
    loja.pendentes.clear();
    loja.cofre_pendente.reset();
    loja.falha_mostrada = false;
    // Asked again after the save: a file found now becomes known even if this call had nothing to
    // change in it.
    const bool sumiu_agora = arquivo_sumiu(vault->root(), "pastas-cores.json");
    if (!sumiu_agora) loja.arquivo_conhecido = true;
    if (sumiu && !sumiu_agora) {
        toast(
            "O arquivo de cores das pastas havia sumido com o app aberto; ele foi recriado com a "
            "última lista conhecida.");
    }
    return std::move(alterado->preservado);
}

void App::tentar_cores_pendentes() {
    if (cores.pendentes.empty()) return;
    if (!(vault ? mesmo_cofre(cores.cofre_pendente, *vault) : !cores.cofre_pendente)) {
        cores.pendentes.clear();
        cores.cofre_pendente.reset();
        cores.falha_mostrada = false;
        return;
    }
    // Must be read before gravar_cores, which clears the flag on success.
    const bool falha_antes = cores.falha_mostrada;
    const auto gravado = gravar_cores(std::nullopt, false);
    // The failed call left the queue in place, so only the next time has to be set. No message is
    // shown, as mudar_estrutura reported the first failure.
    if (!gravado) {
        cores.tentar_em = clock + ESPERA_NOVA_TENTATIVA;
    } else if (*gravado) {
        toast(msg_preservado(CORES_PRESERVADAS, **gravado));
    } else if (falha_antes) {
        toast("As cores das pastas foram gravadas.");
    }
}

void App::mudar_estrutura(folder_colors::Op op) {
    // Passes a copy, because op is needed again below if the save fails.
    const auto gravado = gravar_cores(op, false);
    if (gravado) {
        if (*gravado) toast(msg_preservado(CORES_PRESERVADAS, **gravado));
        return;
    }
    // The file system has changed already, so the colours must follow it later.
    (void)op.aplicar(cores.mostradas);
    // Queued only after being applied to mostradas, since the move empties op. Later saves replay
    // it ahead of newer operations.
    cores.pendentes.push_back(std::move(op));
    cores.cofre_pendente = vault ? std::optional(vault->root()) : std::nullopt;
    cores.tentar_em = clock + ESPERA_NOVA_TENTATIVA;
    if (!cores.falha_mostrada) {
        cores.falha_mostrada = true;
        toast(
            fmt::format("A operação no arquivo foi feita, mas as cores das pastas não puderam "
                        "ser gravadas: {} Nova tentativa automática em instantes.",
                        gravado.error()));
    }
}

void App::definir_cor_pasta(std::string_view path, std::optional<folder_colors::Cor> cor) {
    if (!vault) return;
    // The empty path is refused before the vault is asked about it.
    if (path.empty() || !vault->exists(path) || !vault->is_dir(path)) {
        toast("Só pastas do cofre podem ter cor.");
        return;
    }
    folder_colors::Op op;
    // A missing colour means that the folder's own entry is removed.
    if (cor) {
        op.acao = folder_colors::Op::Definir{std::string(path), *cor};
    } else {
        op.acao = folder_colors::Op::Remover{std::string(path)};
    }
    // A choice of the user that cannot be written is reported and not applied.
    const auto gravado = gravar_cores(std::move(op), false);
    if (!gravado) {
        toast(gravado.error());
    } else if (*gravado) {
        toast(msg_preservado(CORES_PRESERVADAS, **gravado));
    }
}

void App::abrir_cor_personalizada(std::string_view pasta) {
    const gui::Color accent = palette.accent;
    // The dialog starts from the folder's current colour, or from the accent if it has none: an
    // accent of 10, 20, 30 gives Cor{10, 20, 30}. Nothing is saved here, and a session must exist.
    const folder_colors::Cor cor =
        cores.mostradas.get(pasta).value_or(folder_colors::Cor{accent.r, accent.g, accent.b});
    session->colours->cor_dialogo =
        CorPastaDialogo{.pasta = std::string(pasta), .text = folder_colors::hex(cor), .cor = cor};
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Vanished files

std::optional<std::string> App::recriar_favoritos_ausentes() {
    if (!vault || !favoritos.arquivo_conhecido || !arquivo_sumiu(vault->root(), "favoritos.json")) {
        return std::nullopt;
    }
    // Forced, because without a new operation the replay could report no change and the file would
    // not be rewritten.
    return gravar_favoritos(std::nullopt, true);
}

std::optional<std::string> App::recriar_cores_ausentes() {
    if (!vault || !cores.arquivo_conhecido || !arquivo_sumiu(vault->root(), "pastas-cores.json")) {
        return std::nullopt;
    }
    auto gravado = gravar_cores(std::nullopt, true);
    // Only a failure yields text, and the colours already in memory are unchanged by it.
    if (!gravado) return std::move(gravado.error());
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Preferences

std::optional<std::string> App::tentar_preferencias() {
    // A change made since the last periodic look is a change all the same.
    if (config.settings != settings_salvas) prefs_mudaram = true;
    // Capture mode and avulso never write preferences, so the call ends as a success with nothing
    // saved.
    if (modo_captura || avulso || !prefs_mudaram) return std::nullopt;
    auto salvo = prefs.salvar(config);
    if (!salvo) {
        // prefs_mudaram stays true, so a later call tries again. The toast appears once per run of
        // failures, but the message is returned every time.
        prefs_tentar_em = clock + ESPERA_NOVA_TENTATIVA;
        if (!falha_prefs_mostrada) {
            falha_prefs_mostrada = true;
            toast(salvo.error());
        }
        return std::move(salvo.error());
    }
    prefs_mudaram = false;
    falha_prefs_mostrada = false;
    // The baseline for the comparison above moves only after a successful save; moving it earlier
    // would hide unsaved changes.
    settings_salvas = config.settings;
    if (*salvo) toast(std::move(**salvo));
    return std::nullopt;
}

void App::adiar_preferencias(double atraso) {
    if (modo_captura || avulso) return;
    // Sets only the due time and does not mark a change. At clock 10 a delay of 2 gives 12,
    // replacing any earlier time.
    prefs_tentar_em = clock + atraso;
}

void App::salvar_preferencias() {
    if (modo_captura || avulso) return;
    // Set by hand because the comparison in tentar_preferencias covers config.settings alone,
    // while the whole config is saved.
    prefs_mudaram = true;
    prefs_tentar_em = clock;
    // A failure is shown once by the routine and tried again by the periodic work.
    (void)tentar_preferencias();
}

}  // namespace app
