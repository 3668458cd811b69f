// A note with two tables in a real window under X (Xvfb in CI), the second one's separator row
// typed in as a user does: that table shows as its text while the caret is on the row, the other
// as a grid ("tabela-digitada.png" under VELLUMARK_KEEP_CAPTURE).
#include <gtest/gtest.h>

#include <filesystem>

#include "app_capture.h"
#include "app_note_body.h"

namespace {

const char* const note =
    "# Orçamento\n\n| Tarefa | Dono |\n|---|---|\n| Revisar | Ana |\n| Publicar | Bruno |\n\n"
    "| Mês | Total |\n";

TEST(TablesCapture, ATableTypedByHandShowsAsTextOnItsSeparatorRow) {
    ui_testing::AppWindow w;
    w.write("Orcamento.md", note);
    ASSERT_TRUE(w.open({800, 420}, true));
    app::App& a = *w.app;
    w.show("Orcamento.md");
    const std::size_t end = gui::char_count(note);
    a.session->note->editor.pending_selection = std::pair<std::size_t, std::size_t>{end, end};
    const std::string typed = "|---|---:|";
    std::size_t next = 0;
    int frame = 0;
    std::optional<gui::Image> picture;
    auto paint = [&](gui::Context& ctx) {
        // One character a frame, once the body has the focus.
        if (++frame > 2 && next < typed.size()) {
            ctx.input().events.append(gui::event::Text{std::string(1, typed[next++])});
        }
        a.aplicar_aparencia(ctx);
        ctx.layer_painter(gui::Order::Background).rect_filled(ctx.screen(), {}, a.palette.bg);
        gui::show_area(ctx, gui::Id::make("nota"),
                       {.position = {0, 0}, .size = ctx.screen().size()},
                       [&](gui::Ui& ui) { a.ui_note(ui, ctx.screen(), "Orcamento.md"); });
        if (next == typed.size() && frame == int(typed.size()) + 5) ctx.request_capture();
        for (auto& shot : ctx.input().events.of_kind<gui::event::Picture>()) picture = shot.image;
    };
    for (int i = 0; i < 40 && !picture; ++i) w.window->runner().frame(paint);
    ASSERT_TRUE(picture);
    ui_testing::keep(*picture, "tabela-digitada.png");
    EXPECT_EQ(a.session->note->editor.buffer(), std::string(note) + typed);
    EXPECT_EQ(a.session->note->corpo_layout.grades().size(), 1u)
        << "the first table a grid, the typed one text";
}

}  // namespace
