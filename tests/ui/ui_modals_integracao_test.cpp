// The Explorer integration as the settings page sees it: each row's state, its text and colour,
// the buttons it enables, and the requests of the section and the confirmation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integracao.h"
#include "theme.h"
#include "ui_modals.h"

namespace {

using namespace std::string_literals;
using integracao::Grupo;
using integracao::RegistroMemoria;
using integracao::Situacao;
using ui_modals::ConfirmaIntegracao;
using ui_modals::PedidoIntegracao;

// Passed wherever the code asks whether Windows path rules apply. False lets the tests use
// absolute paths that start with a slash.
constexpr bool POSIX = false;
const std::filesystem::path EXE = "/opt/vellumark/vellumark";
// A second location of the program, with a space and an accent in its path, for the cases where
// the registry points elsewhere.
const std::filesystem::path COPIA = "/home/ana/Vellumark Portátil/vellumark";
const std::vector<Grupo> GRUPOS = {Grupo::Pastas, Grupo::Markdown};
const std::string INDISPONIVEL = "O registro do Windows não está disponível neste sistema.";

TEST(TextoEstado, EachStateHasItsTextAndColour) {
    const auto escuro = theme::palette(true, 0);
    const auto claro = theme::palette(false, 0);
    // The colour is kept as a pointer to a palette member, so one case can be checked against both
    // the dark and the light palette.
    struct Caso {
        Situacao estado;
        std::string texto;
        gui::Color theme::Palette::*cor;
    };
    const std::vector<Caso> casos = {
        {Situacao::Inativa{}, "Não ativada", &theme::Palette::text_muted},
        {Situacao::Ativa{}, "Ativada", &theme::Palette::success},
        {Situacao::Parcial{}, "Parcial", &theme::Palette::highlight_bg},
        {Situacao::OutroExecutavel{"/outro/vellumark"},
         "Aponta para outro caminho: /outro/vellumark", &theme::Palette::highlight_bg},
        // The path is shown in its printable form.
        {Situacao::OutroExecutavel{"/outro\x01\xff/v"},
         "Aponta para outro caminho: /outro\\u{0001}\uFFFD/v", &theme::Palette::highlight_bg},
        {Situacao::Erro{INDISPONIVEL}, "Indisponível: " + INDISPONIVEL,
         &theme::Palette::highlight_bg},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(ui_modals::texto_estado(caso.estado), caso.texto);
        EXPECT_EQ(ui_modals::cor_estado(caso.estado, escuro), escuro.*caso.cor) << caso.texto;
        EXPECT_EQ(ui_modals::cor_estado(caso.estado, claro), claro.*caso.cor) << caso.texto;
    }
    // The colours themselves: secondary text, palette colours 18 and 19.
    EXPECT_EQ(escuro.text_muted, gui::Color::rgb(179, 179, 179));
    // Fixed values are needed here because the loop above reads both sides from the palette and
    // would not notice a colour that changed.
    EXPECT_EQ(claro.text_muted, gui::Color::rgb(92, 92, 92));
    EXPECT_EQ(escuro.success, gui::Color::rgb(68, 207, 110));
    EXPECT_EQ(claro.success, gui::Color::rgb(8, 185, 78));
    EXPECT_EQ(escuro.highlight_bg, (gui::Color{70, 57, 0, 70}));
    EXPECT_EQ(claro.highlight_bg, (gui::Color{100, 82, 0, 100}));
}

// What a settings row amounts to: its text and whether each of its two buttons is enabled. It is a
// separate type from the dialogs' line of the same name.
struct Linha {
    std::string texto;
    bool ativar;
    bool desativar;
    bool operator==(const Linha&) const = default;
};

// Lets the test library print both rows in readable form when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Linha& linha) {
    return os << linha.texto << " ativar=" << linha.ativar << " desativar=" << linha.desativar;
}

// The text and both buttons come from a single reading of the state, so they cannot disagree with
// each other. Passing std::nullopt as the executable means that the program's own path is unknown.
Linha linha(const integracao::Registro& registro, Grupo grupo,
            const std::optional<std::filesystem::path>& executavel = EXE) {
    const auto estado = ui_modals::estado_integracao(registro, grupo, executavel, POSIX);
    return {ui_modals::texto_estado(estado), ui_modals::pode_ativar(estado),
            ui_modals::pode_desativar(estado)};
}

TEST(SecaoIntegracao, TheRowsFollowTheRegistry) {
    RegistroMemoria registro;
    for (const auto grupo : GRUPOS) {
        EXPECT_EQ(linha(registro, grupo), (Linha{"Não ativada", true, false}));
    }
    for (const auto grupo : GRUPOS) ASSERT_TRUE(integracao::ativar(registro, grupo, EXE, POSIX));
    for (const auto grupo : GRUPOS) {
        // The same registry gives different rows depending on who asks. For the registered path
        // only removal is offered; for the copy both buttons are on, since the entry exists but
        // names another program.
        EXPECT_EQ(linha(registro, grupo), (Linha{"Ativada", false, true}));
        // Seen from another copy of the program.
        EXPECT_EQ(linha(registro, grupo, COPIA),
                  (Linha{"Aponta para outro caminho: " + EXE.native(), true, true}));
    }
    // One missing value is enough: without "Icon" the group is neither active nor inactive, and
    // both completing and removing it are offered.
    ASSERT_TRUE(registro.apagar_valor(R"(Software\Classes\Directory\shell\Vellumark)", "Icon"));
    EXPECT_EQ(linha(registro, Grupo::Pastas), (Linha{"Parcial", true, true}));

    // Markdown is still fully registered, but a failed read hides that. The row shows the error
    // and offers neither button, as the real state is unknown.
    registro.falhar_leitura = true;
    EXPECT_EQ(
        linha(registro, Grupo::Markdown),
        (Linha{R"(Indisponível: Não foi possível ler HKCU\Software\Classes\Vellumark.Markdown: )"
               "falha simulada na leitura",
               false, false}));
}

TEST(SecaoIntegracao, WithoutARegistryOrAnExecutableBothButtonsAreDisabled) {
    const integracao::RegistroIndisponivel sem_registro;
    RegistroMemoria registro;
    // Pastas is really active in this registry, so the disabled rows below come from the missing
    // executable and not from an empty registry.
    ASSERT_TRUE(integracao::ativar(registro, Grupo::Pastas, EXE, POSIX));
    for (const auto grupo : GRUPOS) {
        EXPECT_EQ(linha(sem_registro, grupo),
                  (Linha{"Indisponível: " + INDISPONIVEL, false, false}));
        EXPECT_EQ(linha(registro, grupo, std::nullopt),
                  (Linha{"Indisponível: não foi possível localizar o executável deste programa.",
                         false, false}));
    }
    // A path that cannot be registered says why.
    EXPECT_EQ(linha(registro, Grupo::Pastas, "/opt/100%/vellumark"),
              (Linha{"Indisponível: O caminho do executável contém aspas, % ou caractere de "
                     "controle, e não pode ser registrado.",
                     false, false}));
}

// The application's side of the requests, with the registry and executable it would hold.
struct Aplicacao {
    RegistroMemoria registro;
    std::optional<std::filesystem::path> executavel = EXE;
    // A default-constructed expected<void> holds success, so opening the settings works until a
    // test puts an error here.
    std::expected<void, std::string> abertura;
    int aberturas = 0;
    // The confirmation waiting for an answer. It lives between requests: Pedir fills it, while
    // Cancelar and a successful Confirmar empty it.
    std::optional<ConfirmaIntegracao> pendente;

    // The result is the text for a toast, and std::nullopt means that there is nothing to
    // announce.
    std::optional<std::string> executar(const PedidoIntegracao& pedido) {
        return executar_com(registro, pedido);
    }
    std::optional<std::string> executar_com(integracao::Registro& r,
                                            const PedidoIntegracao& pedido) {
        // Built anew for each request, so a change to `executavel` made by a test is seen by the
        // next one.
        const ui_modals::ServicosIntegracao servicos{
            .registro = r,
            .executavel = executavel,
            .regras_windows = POSIX,
            .abrir_aplicativos_padrao =
                [this] {
                    ++aberturas;
                    return abertura;
                },
        };
        return ui_modals::executar_integracao(pedido, pendente, servicos);
    }
};

// The expected confirmation. The defaults describe one that has just been opened: no error yet,
// and the focus still to be given.
ConfirmaIntegracao confirmacao(Grupo grupo, bool ativar,
                               std::optional<std::string> erro = std::nullopt,
                               bool foco_pendente = true) {
    return {.programa = EXE,
            .erro = std::move(erro),
            .grupo = grupo,
            .ativar = ativar,
            .foco_pendente = foco_pendente};
}

TEST(PedidosIntegracao, AnAskOpensTheConfirmationAndALaterOneReplacesIt) {
    Aplicacao app;
    EXPECT_EQ(app.executar(PedidoIntegracao::Pedir{Grupo::Pastas, true}), std::nullopt);
    EXPECT_EQ(app.pendente, confirmacao(Grupo::Pastas, true));

    // Both fields are changed first, so the comparison below shows that the new request starts
    // over and inherits neither the old error nor the focus state.
    app.pendente->foco_pendente = false;
    app.pendente->erro = "antes";
    EXPECT_EQ(app.executar(PedidoIntegracao::Pedir{Grupo::Markdown, false}), std::nullopt);
    EXPECT_EQ(app.pendente, confirmacao(Grupo::Markdown, false));
    // Asking only prepares the confirmation: nothing is written and the shell is not notified.
    EXPECT_EQ(app.registro.gravacoes, 0u);
    EXPECT_EQ(app.registro.avisos_shell, 0u);
}

TEST(PedidosIntegracao, AnAskWithoutAnExecutableIsRefusedAndTouchesNoRegistry) {
    Aplicacao app;
    app.executavel = std::nullopt;
    // Reads are set to fail, so a request that touched the registry would end in a different
    // message from the one expected.
    app.registro.falhar_leitura = true;
    EXPECT_EQ(app.executar(PedidoIntegracao::Pedir{Grupo::Markdown, true}),
              "Não foi possível localizar o executável deste programa; a integração não foi "
              "alterada.");
    EXPECT_EQ(app.pendente, std::nullopt);
    // The refused request left nothing pending, so confirming has nothing to act on.
    EXPECT_EQ(app.executar(PedidoIntegracao::Confirmar{}), std::nullopt);
    EXPECT_EQ(app.registro.gravacoes, 0u);
    EXPECT_EQ(app.registro.avisos_shell, 0u);
}

TEST(PedidosIntegracao, ConfirmingActivatesOrRemovesAndClosesTheConfirmation) {
    Aplicacao app;
    for (const auto grupo : GRUPOS) {
        app.executar(PedidoIntegracao::Pedir{grupo, true});
        EXPECT_EQ(app.executar(PedidoIntegracao::Confirmar{}), "Integração ativada.");
        EXPECT_EQ(app.pendente, std::nullopt);
        EXPECT_EQ(integracao::estado(app.registro, grupo, EXE, POSIX), Situacao(Situacao::Ativa{}));
    }
    app.executar(PedidoIntegracao::Pedir{Grupo::Pastas, false});
    EXPECT_EQ(app.executar(PedidoIntegracao::Confirmar{}), "Integração removida.");
    EXPECT_EQ(app.pendente, std::nullopt);
    // Removing one group must leave the other registered, which is why both are checked.
    EXPECT_EQ(integracao::estado(app.registro, Grupo::Pastas, EXE, POSIX),
              Situacao(Situacao::Inativa{}));
    EXPECT_EQ(integracao::estado(app.registro, Grupo::Markdown, EXE, POSIX),
              Situacao(Situacao::Ativa{}));
    // Nothing pending: nothing happens.
    const auto gravacoes = app.registro.gravacoes;
    EXPECT_EQ(app.executar(PedidoIntegracao::Confirmar{}), std::nullopt);
    EXPECT_EQ(app.registro.gravacoes, gravacoes);
}

TEST(PedidosIntegracao, AFailureStaysInTheConfirmationAndARetryUsesTheSamePath) {
    Aplicacao app;
    // The simulated registry starts failing after two writes, so activation stops partway, at the
    // command key named in the message. This exercises the undoing of what had already been
    // written.
    app.registro.falhar_gravacao_apos = 2;
    app.executar(PedidoIntegracao::Pedir{Grupo::Pastas, true});
    app.pendente->foco_pendente = false;
    EXPECT_EQ(app.executar(PedidoIntegracao::Confirmar{}), std::nullopt);
    const std::string falha =
        R"(Não foi possível gravar HKCU\Software\Classes\Directory\shell\Vellumark\command: )"
        "falha simulada na gravação. As alterações feitas até aqui foram desfeitas.";
    // Only the error is new. The group, the direction, the path and the focus flag stay as they
    // were, ready for another try.
    EXPECT_EQ(app.pendente, confirmacao(Grupo::Pastas, true, falha, false));

    // The program moved meanwhile; the confirmation still names the path it was asked with.
    app.executavel = COPIA;
    app.registro.falhar_gravacao_apos = std::nullopt;
    EXPECT_EQ(app.executar(PedidoIntegracao::Confirmar{}), "Integração ativada.");
    EXPECT_EQ(app.pendente, std::nullopt);
    // The state is checked against EXE although the program now reports COPIA: the retry
    // registered the path stored in the confirmation.
    EXPECT_EQ(integracao::estado(app.registro, Grupo::Pastas, EXE, POSIX),
              Situacao(Situacao::Ativa{}));
}

TEST(PedidosIntegracao, AnUnavailableRegistryKeepsItsMessageInTheConfirmation) {
    Aplicacao app;
    integracao::RegistroIndisponivel sem_registro;
    // Activating and removing fail alike. Confirming twice shows that the message is set again and
    // does not pile up, and that the confirmation stays open.
    for (const bool ativar : {true, false}) {
        app.executar_com(sem_registro, PedidoIntegracao::Pedir{Grupo::Markdown, ativar});
        EXPECT_EQ(app.executar_com(sem_registro, PedidoIntegracao::Confirmar{}), std::nullopt);
        EXPECT_EQ(app.pendente, confirmacao(Grupo::Markdown, ativar, INDISPONIVEL));
        EXPECT_EQ(app.executar_com(sem_registro, PedidoIntegracao::Confirmar{}), std::nullopt);
        EXPECT_EQ(app.pendente, confirmacao(Grupo::Markdown, ativar, INDISPONIVEL));
    }
}

TEST(PedidosIntegracao, AHostilePathIsRefusedInTheConfirmationBeforeAnyAccess) {
    // In order: a quote followed by extra arguments, percent signs, a line break, an escape
    // character and a path that is not absolute.
    const std::vector<std::string> caminhos = {R"(/opt/x" --outro "y/vellumark)",
                                               "/opt/%PATH%/vellumark", "/opt/a\nb/vellumark",
                                               "/opt/a\x1b[2Jb/vellumark", "relativo/vellumark"};
    for (const auto& caminho : caminhos) {
        Aplicacao app;
        app.executavel = caminho;
        // The request itself accepts the path. The check comes when it is confirmed, so the
        // refusal appears inside the open confirmation.
        app.executar(PedidoIntegracao::Pedir{Grupo::Pastas, true});
        EXPECT_EQ(app.executar(PedidoIntegracao::Confirmar{}), std::nullopt) << caminho;
        ASSERT_TRUE(app.pendente);
        // Compared with the error of exe_texto() for the same path, so the test follows that
        // function's wording instead of repeating it.
        EXPECT_EQ(app.pendente->erro, integracao::exe_texto(caminho, POSIX).error()) << caminho;
        EXPECT_TRUE(app.registro.valores.empty());
        EXPECT_EQ(app.registro.avisos_shell, 0u);
    }
}

TEST(PedidosIntegracao, CancelClosesThePendingConfirmation) {
    Aplicacao app;
    // With nothing pending, cancelling is accepted and silent.
    EXPECT_EQ(app.executar(PedidoIntegracao::Cancelar{}), std::nullopt);
    app.executar(PedidoIntegracao::Pedir{Grupo::Pastas, true});
    EXPECT_EQ(app.executar(PedidoIntegracao::Cancelar{}), std::nullopt);
    EXPECT_EQ(app.pendente, std::nullopt);
    // After a cancel, a late confirmation finds nothing to carry out, and no write takes place.
    EXPECT_EQ(app.executar(PedidoIntegracao::Confirmar{}), std::nullopt);
    EXPECT_EQ(app.registro.gravacoes, 0u);
}

TEST(PedidosIntegracao, OpeningTheDefaultAppsSettingsToastsOnlyAFailure) {
    Aplicacao app;
    app.executar(PedidoIntegracao::Pedir{Grupo::Pastas, true});
    EXPECT_EQ(app.executar(PedidoIntegracao::AbrirAplicativosPadrao{}), std::nullopt);
    app.abertura =
        std::unexpected("Não foi possível abrir as configurações de aplicativos padrão: x"s);
    EXPECT_EQ(app.executar(PedidoIntegracao::AbrirAplicativosPadrao{}),
              "Não foi possível abrir as configurações de aplicativos padrão: x");
    // Both attempts reached the callback, the successful one as well as the failed one.
    EXPECT_EQ(app.aberturas, 2);
    // The pending confirmation is left alone.
    EXPECT_EQ(app.pendente, confirmacao(Grupo::Pastas, true));
}

}  // namespace

namespace {

TEST(PedidosIntegracao, TheKindAndFlagOfAnActionNameTheRequest) {
    // Kinds 0 and 1 choose the group and the flag chooses the direction. Any flag other than zero
    // activates, as the case with 7 shows. Kinds 2 to 4 ignore the flag, and from 5 on there is no
    // request.
    const std::vector<std::tuple<std::uint8_t, std::uint8_t, std::optional<PedidoIntegracao>>>
        casos = {
            {0, 1, PedidoIntegracao::Pedir{Grupo::Pastas, true}},
            {0, 0, PedidoIntegracao::Pedir{Grupo::Pastas, false}},
            {1, 1, PedidoIntegracao::Pedir{Grupo::Markdown, true}},
            {1, 0, PedidoIntegracao::Pedir{Grupo::Markdown, false}},
            {1, 7, PedidoIntegracao::Pedir{Grupo::Markdown, true}},
            {2, 0, PedidoIntegracao::Confirmar{}},
            {3, 1, PedidoIntegracao::Cancelar{}},
            {4, 0, PedidoIntegracao::AbrirAplicativosPadrao{}},
            {5, 0, std::nullopt},
            {255, 1, std::nullopt},
        };
    // The cast lets through bytes that name no kind, such as 255, so the function under test has
    // to turn them away itself.
    for (const auto& [tipo, flag, esperado] : casos) {
        // The values are converted to int because a uint8_t would be printed as a character.
        EXPECT_EQ(ui_modals::pedido_integracao(app::IntegrationKind(tipo), flag), esperado)
            << int(tipo) << " " << int(flag);
    }
}

}  // namespace
