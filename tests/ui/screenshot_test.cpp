// The program itself in screenshot mode, under the test display: each scenario written as an
// RGBA PNG of the window's size, every pixel opaque, the capture root gone afterwards; a PNG
// that cannot be written ends the program with its one line on standard error, and so does a
// start without any display.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gui/core/image_codec.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exit_code = -1;
    std::string errors;
};

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs the program with its temporary folder inside `dir`.
Outcome run_program(const TempDir& dir, const std::string& arguments) {
    fs::create_directories(dir / "tmp");
    const fs::path errors = dir / "stderr";
    const std::string command =
        "TMPDIR=" + quoted((dir / "tmp").string()) + " APPDATA=" + quoted(dir.path().string()) +
        " " + quoted(VELLUMARK_EXE) + " " + arguments + " 2>" + quoted(errors.string());
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, TempDir::read_file(errors)};
}

struct Png {
    int width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    bool opaque = false;
};

Png read_png(const fs::path& path) {
    const std::string bytes = TempDir::read_file(path);
    Png png;
    if (bytes.size() < 33 || bytes.compare(1, 3, "PNG") != 0) return png;
    png.bit_depth = std::uint8_t(bytes[24]);
    png.colour_type = std::uint8_t(bytes[25]);
    const auto image =
        gui::decode_image({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    if (!image) return png;
    png.width = image->width;
    png.height = image->height;
    png.opaque = true;
    for (std::size_t i = 3; i < image->rgba.size(); i += 4)
        png.opaque = png.opaque && image->rgba[i] == 255;
    return png;
}

// Every scenario the program can show, each captured as the user would ask for it: the PNG in
// a folder that does not exist yet, of the window's size in pixels.
struct Scenario {
    std::string view;
    std::string size;  // the "--size" value; empty for the window's own size
    int width, height;
};

const Scenario scenarios[] = {
    {"splash", "700x500", 700, 500},
    {"light", "", 1024, 800},
    {"starter", "", 1024, 800},
    {"starter-light", "700x500", 700, 500},
    {"launcher", "", 520, 320},
    {"launcher-light", "", 520, 320},
    {"launcher-longo", "", 520, 320},
    {"launcher-erro", "", 520, 320},
    {"launcher-rede", "", 520, 320},
    {"launcher-recusado", "", 520, 320},
    {"drop", "", 1024, 800},
    {"palette", "", 1024, 800},
    {"settings", "", 1024, 800},
    {"settings", "800x600", 800, 600},
    {"about", "", 1024, 800},
    {"settings-codigo", "", 1024, 800},
    {"settings-codigo-light", "", 1024, 800},
    {"settings-titulos", "", 1024, 800},
    {"settings-titulos-light", "", 1024, 800},
    {"settings-integracao", "", 1024, 800},
    {"settings-integracao-light", "", 1024, 800},
    {"settings-terminal", "", 1024, 800},
    {"home", "", 1024, 800},
    {"newtab", "", 1024, 800},
    {"nota+codigo:Projetos/Plano.md", "", 1024, 800},
    {"tabs-light", "", 1024, 800},
    {"terminal-baixo", "", 1024, 800},
    {"terminal-direita", "", 1024, 800},
    {"editor-avulso", "", 760, 560},
    {"editor-avulso-light", "", 760, 560},
    {"editor-avulso", "400x300", 400, 300},
    {"menu", "", 1024, 800},
    {"menu-light", "", 1024, 800},
    {"menu-formatar", "", 1024, 800},
    {"menu-inserir", "", 1024, 800},
    {"menu-inserir-light", "", 1024, 800},
    {"menu-borda", "", 1024, 800},
    {"menu-emoji", "", 1024, 800},
    {"menu-emoji-light", "", 1024, 800},
    {"nota+sel=5-12:Inicio.md", "", 1024, 800},
    {"nota+codigo+margem:Projetos/Plano.md", "", 1024, 800},
    {"nota+codigo+margem+light:Projetos/Plano.md", "", 1024, 800},
    {"nota+leitura+light:Inicio.md", "", 1024, 800},
    {"cores", "", 1024, 800},
    {"cor-menu", "", 1024, 800},
    {"cor-pasta-light", "", 1024, 800},
    {"favoritos", "", 1024, 800},
    {"favoritos-menu", "", 1024, 800},
    {"favoritos-editar-light", "", 1024, 800},
    {"tabs-renomear", "", 1024, 800},
    {"base", "", 1024, 800},
    {"canvas", "", 1024, 800},
    {"graph", "", 1024, 800},
    {"tags", "", 1024, 800},
    {"outline", "", 1024, 800},
    {"search", "", 1024, 800},
    {"tabs", "", 1024, 800},
    {"tabs-estreitas", "", 1024, 800},
    {"tabs-estreitas-fixada", "", 1024, 800},
    {"about-light", "", 1024, 800},
    {"reading", "", 1024, 800},
    {"nota+leitura:Notas/Guia rápido.md", "", 1024, 800},
    {"nota+leitura+light:Notas/Guia rápido.md", "", 1024, 800},
    {"nota:Projetos/Plano.md", "", 1024, 800},
    {"nota:Notas/Guia rápido.md", "", 1024, 800},
    {"nota+light:Inicio.md", "", 1024, 800},
    {"nota+light:Projetos/Plano.md", "", 1024, 800},
    {"nota+light:Notas/Guia rápido.md", "", 1024, 800},
    {"cores-light", "", 1024, 800},
    {"cor-menu-light", "", 1024, 800},
    {"cor-pasta", "", 1024, 800},
    {"nota:Notas/Propriedades.md", "", 1024, 800},
    {"nota+leitura+light:Projetos/Plano.md", "", 1024, 800},
    {"nota+sembarra:Inicio.md", "", 1024, 800},
    {"escritas", "", 1024, 800},
    {"escritas-leitura-light", "", 1024, 800},
    {"escritas-fonte", "", 1024, 800},
    {"escritas-busca", "", 1024, 800},
    {"amostra-leitura-zoom", "", 1024, 800},
    {"seletor-pasta", "", 1024, 800},
    {"seletor-pasta-light", "", 1024, 800},
    {"seletor-arquivo", "", 1024, 800},
    {"seletor-arquivo-light", "", 1024, 800},
};

// One test per scenario, so that they run side by side.
class ScenarioCapture : public ::testing::TestWithParam<Scenario> {};

TEST_P(ScenarioCapture, IsCapturedAndLeavesNothingBehind) {
    const Scenario& scenario = GetParam();
    TempDir dir;
    const fs::path png = dir / "nova/pasta" / (scenario.view + ".png");
    std::string arguments =
        "--screenshot " + quoted(png.string()) + " --view " + quoted(scenario.view);
    if (!scenario.size.empty()) arguments += " --size " + scenario.size;
    const Outcome result = run_program(dir, arguments);
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    const Png read = read_png(png);
    EXPECT_EQ(read.width, scenario.width);
    EXPECT_EQ(read.height, scenario.height);
    EXPECT_EQ(read.bit_depth, 8);
    EXPECT_EQ(read.colour_type, 6) << "RGBA";
    EXPECT_TRUE(read.opaque);
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "the capture root is gone";
    EXPECT_FALSE(fs::exists(dir / "Vellumark")) << "no preferences written";
}

// The test's name: the scenario's letters and digits, and its place in the table.
std::string scenario_name(const ::testing::TestParamInfo<Scenario>& info) {
    std::string name;
    for (char c : info.param.view + info.param.size) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        name += plain ? c : '_';
    }
    return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(EveryScenario, ScenarioCapture, ::testing::ValuesIn(scenarios),
                         scenario_name);

TEST(Screenshot, APngThatCannotBeWrittenEndsTheProgramWithTheError) {
    TempDir dir;
    const Outcome result = run_program(dir, "--screenshot /proc/vellumark/nao.png");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(result.errors.starts_with("falha ao salvar a captura: ")) << result.errors;
    EXPECT_GT(result.errors.size(), std::string("falha ao salvar a captura: \n").size());
    EXPECT_TRUE(result.errors.ends_with("\n"));
}

// Started as a user would start it, but with no display to show it on: it must not run on
// unseen. The one line says so in the program's words, then the system's reason.
TEST(WithoutADisplay, TheProgramSaysSoAndEndsHavingWrittenNothing) {
    TempDir dir;
    fs::create_directories(dir / "casa");
    // A session's own runtime folder, as a desktop login gives one, with no display's socket.
    fs::create_directories(dir / "sessao");
    fs::permissions(dir / "sessao", fs::perms::owner_all);
    const fs::path errors = dir / "stderr";
    const std::string home = quoted((dir / "casa").string());
    const std::string command =
        "cd " + home + " && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER HOME=" + home +
        " XDG_CONFIG_HOME=" + home + " APPDATA=" + home + " TMPDIR=" + home +
        " XDG_RUNTIME_DIR=" + quoted((dir / "sessao").string()) + " timeout 60 " +
        quoted(VELLUMARK_EXE) + " 2>" + quoted(errors.string());
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "124: still running after a minute";
    const std::string said = TempDir::read_file(errors);
    const std::string sentence = "Não foi possível abrir a janela: ";
    EXPECT_TRUE(said.starts_with(sentence)) << said;
    EXPECT_GT(said.size(), sentence.size() + 1) << "the system's reason follows";
    EXPECT_TRUE(said.ends_with("\n"));
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line";
    EXPECT_TRUE(fs::is_empty(dir / "casa")) << "nothing written";
    EXPECT_TRUE(fs::is_empty(dir / "sessao"));
}

}  // namespace
