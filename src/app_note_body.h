// The note body's state: the one editor state, the body's layout memo, the matches of the
// note's find bar and of the body, the "[[" suggestions and the preview of a file that cannot be
// edited.
#pragma once

#include "editor_live.h"
#include "editor_state.h"
#include "ui_note.h"

namespace app {

struct NoteBody {
    editor::EditorState editor;
    editor::BodyLayouter corpo_layout;  // the body editor's, kept between frames for its memo
    ui_note::CacheBusca busca_da_nota;  // the find bar's and the body's matches
    ui_note::CacheSugestoes sugestoes_do_corpo;
    ui_note::CachePrevia previa_do_arquivo;

    void reset() { *this = NoteBody{}; }
};

}  // namespace app
