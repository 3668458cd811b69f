// What the views keep of the vault's files between frames: the images' textures and failures,
// the reading view's places, and the text document shown read-only.
#pragma once

#include "reading.h"
#include "ui_chrome.h"

namespace app {

struct VaultImages {
    // Vault path to texture or remembered failure; released with the session, since in another
    // vault the same path names another image.
    reading::TextureCache texturas;
    reading::Leituras leituras;
    ui_chrome::TextoLido texto_lido;
};

}  // namespace app
