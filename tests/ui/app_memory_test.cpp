// A day of notes: opening one note after another in the same tab keeps what the window holds
// bounded, and a note opened again after many others shows exactly as it did.
#include <malloc.h>

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "app_note_body.h"

namespace {

constexpr int NOTE_COUNT = 1000;

std::string note_path(int index) {
    return fmt::format("Pasta {:02}/Nota {:04}.md", index % 20, index);
}

// Properties, a heading, links, a task and a pipe table: every view of a note has a part.
std::string note_text(int index) {
    std::string text = fmt::format(
        "---\ntags: [projeto, t{}]\nstatus: aberto\nprazo: 2026-12-{:02}\n---\n"
        "# Nota {}\n\nTexto com **negrito**, `código` e [[Nota {:04}]].\n\n"
        "- [ ] tarefa {}\n\n| coluna | valor |\n|---|---|\n| a | {} |\n| b | {} |\n",
        index % 7, 1 + index % 28, index, (index + 1) % NOTE_COUNT, index, index, index * 2);
    if (index == 0) {
        for (int line = 0; line < 150; ++line) text += fmt::format("\nLinha longa {}.\n", line);
    }
    return text;
}

// The heap in use, as the allocator counts it: whatever a cache keeps shows here.
std::size_t heap_in_use() {
    return mallinfo2().uordblks;
}

// Every vertex and index the last frame drew, as bytes: two frames alike draw alike.
std::string frame_bytes(const gui::Runner& runner) {
    std::string bytes;
    for (const ImDrawList* list : runner.last_output().draw_lists) {
        bytes.append(reinterpret_cast<const char*>(list->VtxBuffer.Data),
                     std::size_t(list->VtxBuffer.Size) * sizeof(ImDrawVert));
        bytes.append(reinterpret_cast<const char*>(list->IdxBuffer.Data),
                     std::size_t(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
    }
    return bytes;
}

class AppMemory : public AppFixture {
protected:
    void SetUp() override {
        for (int i = 0; i < NOTE_COUNT; ++i) put(note_path(i), note_text(i));
        start_in_vault();
        for (int warm_up = 0; warm_up < 3; ++warm_up) frame();
    }
    // Opens note `index` in the current tab, as the quick switcher does, and shows it.
    void show(int index) {
        app->open(note_path(index), false);
        frame();
        frame();
        ASSERT_EQ(app->session->note->editor.note->path, note_path(index));
    }
};

TEST_F(AppMemory, OpeningNoteAfterNoteHoldsNoMoreAfterAThousandThanAfterTwoHundred) {
    for (int i = 0; i < 200; ++i) show(i);
    const std::size_t after_200 = heap_in_use();
    for (int i = 200; i < NOTE_COUNT; ++i) show(i);
    const std::size_t after_1000 = heap_in_use();
    // Each note shown used to keep its laid-out body and its fields' states, about 170 KB.
    EXPECT_LT(after_1000, after_200 + 2 * 1024 * 1024)
        << "grew by " << (after_1000 - after_200) / 1024 << " KB over 800 notes";
}

TEST_F(AppMemory, ANoteOpenedAgainAfterAThousandOthersShowsAsItDid) {
    // A note before it, so that the way back is open both times.
    show(NOTE_COUNT - 1);
    show(0);
    const std::string at_top = frame_bytes(runner);
    // Away from the top whichever way the wheel's sign reads: the second turn moves it back
    // part of the way, or down from the top where the first could not move it.
    shell.push(gui::event::PointerMoved{{500, 300}});
    shell.push(gui::event::Scroll{{0, 600}, {}});
    frame();
    shell.push(gui::event::Scroll{{0, -200}, {}});
    for (int settle = 0; settle < 30; ++settle) frame();
    const std::string before = frame_bytes(runner);
    ASSERT_NE(before, at_top) << "the note did not scroll";
    for (int i = 1; i < NOTE_COUNT; ++i) show(i);
    show(0);
    for (int settle = 0; settle < 30; ++settle) frame();
    EXPECT_TRUE(before == frame_bytes(runner));
}

}  // namespace
