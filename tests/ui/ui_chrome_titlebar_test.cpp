// The title bar: the tabs' captions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"

namespace {

using app::FileView;
using app::Graph;
using app::NewTabPage;
using app::View;

class TitleBar : public AppFixture {};

TEST_F(TitleBar, ATabIsCaptionedByWhatItShows) {
    struct Caso {
        View view;
        std::string titulo;
    };
    const std::vector<Caso> casos = {
        {NewTabPage{}, "Nova aba"},
        {FileView{"Projetos/Plano.md"}, "Plano"},
        {FileView{"Anexos/Mapa.canvas"}, "Mapa.canvas"},
        {FileView{"Notas.MD"}, "Notas"},
        {FileView{"foto.png"}, "foto.png"},
        {Graph{"Projetos/Plano.md"}, "Grafo de Plano"},
        {Graph{}, "Visão em grafo"},
    };
    app::App& a = start_in_vault();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.titulo);
        a.tabs = {app::Tab{.view = caso.view, .id = 7}};
        a.active = 0;
        EXPECT_EQ(a.tab_title(0), caso.titulo);
    }
}

}  // namespace
