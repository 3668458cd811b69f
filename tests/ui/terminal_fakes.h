// A terminal session without a shell: candidates and back ends the test decides, every write
// and resize recorded, the back end's exit pushed by the test. Windows tests never start a
// real shell unless they ask for one.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "gui/widgets/terminal_screen.h"
#include "terminal.h"

struct FakeTerminalLog {
    std::string written;
    std::vector<std::pair<gui::Vec2, gui::Vec2>> resizes;
    std::vector<gui::term::Launch> launches;
    std::string selection;  // what the back end reports as selected
    // Back ends started from now on get a screen of their own, fed by the test and sized as the
    // real back end sizes it.
    bool with_screen = false;
    std::shared_ptr<gui::term::Screen> screen;
};

class FakeBackend final : public gui::term::Backend {
public:
    explicit FakeBackend(std::shared_ptr<FakeTerminalLog> log) : log_(std::move(log)) {
        if (log_->with_screen) log_->screen = std::make_shared<gui::term::Screen>();
    }
    void write(std::string_view bytes) override { log_->written += bytes; }
    void resize(gui::Vec2 area, gui::Vec2 cell) override {
        log_->resizes.emplace_back(area, cell);
        if (!log_->screen || cell.x <= 0 || cell.y <= 0) return;
        log_->screen->resize(
            {static_cast<int>(area.y / cell.y), static_cast<int>(area.x / cell.x)});
    }
    std::string selected_text() const override { return log_->selection; }
    gui::term::Screen* screen() override { return log_->screen.get(); }

private:
    std::shared_ptr<FakeTerminalLog> log_;
};

// Shells that "exist" for the test and a back end that starts unless told to fail.
struct FakeTerminal {
    std::shared_ptr<FakeTerminalLog> log = std::make_shared<FakeTerminalLog>();
    std::vector<shells::Shell> shells{{"/bin/sh", shells::TipoShell::PromptDeComando}};
    std::shared_ptr<bool> fails = std::make_shared<bool>(false);

    terminal::Ambiente ambiente() const {
        terminal::Ambiente a;
        a.variavel = [](const char*) -> std::optional<std::string> { return std::nullopt; };
        a.candidatos = [found = shells](shells::TipoShell, const shells::Raizes&) { return found; };
        a.criar_backend = [log = log, fails = fails](gui::term::Launch launch)
            -> std::expected<std::unique_ptr<gui::term::Backend>, std::string> {
            if (*fails) return std::unexpected(std::string("sem pseudo terminal"));
            log->launches.push_back(launch);
            return std::make_unique<FakeBackend>(log);
        };
        return a;
    }
    // The shell of the last start ends, as its back end would say.
    void exit_last() const {
        const gui::term::Launch& last = log->launches.back();
        last.sender->send({last.start, gui::term::events::Exited{}});
    }
};
