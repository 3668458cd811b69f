// The user's preferences and the per-vault workspace. The preferences live in one file,
// "config.json", shared by every window (each a process of its own): reading it is forgiving,
// saving it happens under a lock file with a three-way merge so that no window loses what
// another saved. The workspace ("workspace.json" in the vault's ".vellumark" folder) keeps the
// window's layout between runs and is simply replaced, the last window to save winning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "armazenamento.h"
#include "platform/clock.h"
#include "platform/fs.h"

namespace config {

using Json = nlohmann::json;

// ---------------------------------------------------------------------------------------------
// Reading JSON text, shared by every settings file

// How a whole number beyond the 64-bit range is read: as the nearest double, like any other
// number, or held at the 64-bit bound of its sign, for a file that compares whole numbers only
// (a format version), so that a larger one still counts as larger.
enum class InteirosGrandes { ComoReais, NoLimite };

// One JSON value with nothing but white space after it (a NUL byte included in "anything
// else"), arrays and objects nested at most 127 deep, the root counting as one; a number beyond
// the range of a double is read as an infinity of its sign. The text comes without the
// byte-order mark a file may begin with: a second one is refused. A key repeated within an
// object keeps its last value. The error describes the first problem, with line and column.
std::expected<Json, std::string> ler_json(std::string_view texto,
                                          InteirosGrandes inteiros = InteirosGrandes::ComoReais);

// ---------------------------------------------------------------------------------------------
// The preferences record

struct Settings {
    bool dark = true;
    float accent_hue = 258.0f;
    float font_size = 16.0f;
    float zoom = 1.0f;
    bool readable_width = true;
    bool inline_title = true;
    bool default_reading = false;
    bool source_mode = false;
    bool auto_pair = true;
    bool smart_lists = true;
    bool spellcheck_note = false;
    bool update_links = true;
    bool confirm_delete = true;
    std::string delete_mode = "system";
    std::string new_note_location = "root";
    std::string new_note_folder;
    std::string attachments_folder;
    std::string daily_folder;
    std::string daily_format = "YYYY-MM-DD";
    std::string daily_template;
    std::string templates_folder = "Modelos";
    std::string date_format = "YYYY-MM-DD";
    std::string time_format = "HH:mm";
    bool show_status_bar = true;
    bool show_ribbon = true;
    std::vector<std::string> plugins_off;
    bool show_toolbar = true;
    std::string realce_modelo = "padrao";
    std::map<std::string, std::map<std::string, std::string>> realce_ajustes;
    std::map<std::string, std::string> cores_titulos;
    std::string terminal_shell = "automatico";
    std::string terminal_posicao = "direita";
    float terminal_fonte = 13.0f;

    static Settings defaults() { return {}; }
    bool operator==(const Settings&) const = default;

    // An object with all 33 keys, sorted byte-wise.
    Json serialize() const;
    // From the record's JSON text (duplicate record keys and malformed JSON refused) or from a
    // parsed value; the error is a description of the first problem found.
    static std::expected<Settings, std::string> deserialize(std::string_view texto);
    static std::expected<Settings, std::string> deserialize(const Json& valor);
    // Texts are texts, not JSON string values.
    static std::expected<Settings, std::string> deserialize(const std::string& texto) {
        return deserialize(std::string_view(texto));
    }
    static std::expected<Settings, std::string> deserialize(const char* texto) {
        return deserialize(std::string_view(texto));
    }
};

// The forgiving readers of seven keys: any value is accepted, an unusable one gives a fallback.
bool de_ligada(const Json& valor);
std::string de_texto(const Json& valor);
std::map<std::string, std::map<std::string, std::string>> de_ajustes(const Json& valor);
std::map<std::string, std::string> de_cores_titulos(const Json& valor);
std::string de_texto_padrao_automatico(const Json& valor);
std::string de_texto_padrao_direita(const Json& valor);
float de_fonte_terminal(const Json& valor);

// ---------------------------------------------------------------------------------------------
// The preferences file

struct AppConfig {
    Settings settings;
    std::vector<std::string> vaults;
    std::optional<std::string> last_vault;

    bool operator==(const AppConfig&) const = default;

    Json serialize() const;
    // The file's text (without a byte-order mark) or a parsed value.
    static std::expected<AppConfig, std::string> deserialize(std::string_view texto);
    static std::expected<AppConfig, std::string> deserialize(const Json& valor);
    static std::expected<AppConfig, std::string> deserialize(const std::string& texto) {
        return deserialize(std::string_view(texto));
    }
    static std::expected<AppConfig, std::string> deserialize(const char* texto) {
        return deserialize(std::string_view(texto));
    }
};

// Reads the environment; tests pass their own.
using Ambiente = std::function<std::optional<std::string>(const char* nome)>;
Ambiente ambiente_do_processo();

// The preferences folder, from "APPDATA", "XDG_CONFIG_HOME", "HOME" or the temporary folder.
// It is not created here.
std::filesystem::path config_dir(const Ambiente& ambiente = ambiente_do_processo());

inline constexpr std::size_t LIMITE_LEITURA = 8'388'608;

using LeituraLimitada = armazenamento::LeituraLimitada;

// Reads a whole file of at most `LIMITE_LEITURA` bytes, following links (so never a `Link`); a
// larger one is reported, not loaded. Anything but a plain file is an `Erro` of kind `NotRegular`.
LeituraLimitada ler_limitado(const std::filesystem::path& caminho);

// Fills the new backup copy, open for writing.
using AcaoDeCopia = std::function<platform::Status(platform::File& copia)>;
// Streams a plain file of any size, as large as it was when opened; anything else fails.
AcaoDeCopia copiar_arquivo_grande(std::filesystem::path origem,
                                  platform::LastLink ultimo_link = platform::LastLink::Follow);
AcaoDeCopia copiar_bytes(std::string bytes);

// Makes a backup copy "<base>-<stamp>.json" (or "-2" .. "-1000" before ".json" when taken) in
// `pasta`, never replacing anything. Gives the copy's file name or a finished message.
std::expected<std::string, std::string> criar_copia(
    const std::filesystem::path& pasta, std::string_view base, const AcaoDeCopia& acao,
    const platform::WallClock& relogio = platform::system_clock());

struct PrefsAbertas;

// The preferences file of this process. `base` is the record as last read from or written to
// the file: the common ancestor of the merge when saving.
struct Prefs {
    std::filesystem::path dir;
    AppConfig base;

    static Prefs em(std::filesystem::path dir);  // reads nothing
    static PrefsAbertas abrir(const std::filesystem::path& dir);

    // One attempt: under the lock, merges `atual` with what the file holds now and writes it.
    // On success `base` and `atual` both become the merged record, and the optional notice says
    // that an unusable old file was copied aside; on failure nothing changed and the message
    // says why.
    std::expected<std::optional<std::string>, std::string> salvar(
        AppConfig& atual, const platform::WallClock& relogio = platform::system_clock());
};

struct PrefsAbertas {
    Prefs prefs;
    AppConfig config;
    std::optional<std::string> aviso;  // a finished sentence for a toast
};

// "<pid>-<nanoseconds since 1970>-<sequence>", unique among this machine's saves.
std::string nova_identidade();

// A lock file held by this process; dropping it deletes the file only while it still holds
// `identidade`.
class Trava {
public:
    Trava(std::filesystem::path caminho, std::string identidade)
        : caminho_(std::move(caminho)), identidade_(std::move(identidade)) {}
    Trava(const Trava&) = delete;
    Trava& operator=(const Trava&) = delete;
    ~Trava();

private:
    std::filesystem::path caminho_;
    std::string identidade_;
};

// The three-way merge of a save: changes of this window win, what only others changed stays.
Json mesclar(const AppConfig& base, const AppConfig& atual, const AppConfig& arquivo,
             const Json& bruto);
Json mescla_mapa(const Json* base, const Json& atual, const Json& arquivo);

// ---------------------------------------------------------------------------------------------
// The workspace file

struct Workspace {
    std::vector<std::string> tabs;
    std::uint64_t active = 0;
    std::vector<bool> reading;
    std::vector<std::string> expanded;
    std::vector<std::string> bookmarks;
    std::uint64_t sort = 0;
    bool left_open = true;
    bool right_open = false;
    float left_width = 299.0f;
    float right_width = 302.0f;
    std::vector<std::string> recent;
    bool terminal_aberto = false;
    std::string terminal_posicao;
    float terminal_largura = 360.0f;
    float terminal_altura = 240.0f;

    bool operator==(const Workspace&) const = default;
};

// The file's exact text, keys in declared order.
std::string escrever_workspace(const Workspace& workspace);
// The file's content without a byte-order mark; the error describes the first problem.
std::expected<Workspace, std::string> ler_workspace(std::string_view texto);

// "<root>/.vellumark", when it stays inside the vault (it need not exist yet).
std::optional<std::filesystem::path> workspace_dir(const std::filesystem::path& raiz);

struct WorkspaceCarregado {
    Workspace workspace;
    std::optional<std::string> mensagem;  // only when the file exists and cannot be used
};
WorkspaceCarregado carregar_workspace(const std::filesystem::path& raiz);

std::expected<void, std::string> save_workspace(
    const std::filesystem::path& raiz, const Workspace& workspace,
    const platform::WallClock& relogio = platform::system_clock());

}  // namespace config
