// Vault images as pixels: the format told by the file's first bytes (by its extension only when
// they match no format), the size the file declares checked before anything is decoded, the
// pixels decoded by stb_image (PNG, JPEG, the first frame of a GIF, BMP) or libwebp, and the
// reduction of a large image to what a texture of the reading view holds. Pure functions of
// bytes: no files, no window. The decoder's every allocation is counted against a budget, so a
// small file that unpacks into a huge one fails instead of exhausting the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "gui/core/texture.h"

namespace reading {

// What one decode may allocate in all, and what the pixels alone may take.
inline constexpr std::size_t ORCAMENTO_DE_DECODIFICACAO = 268'435'456;
// The largest side of an image once shrunk to fit.
inline constexpr int LADO_MAXIMO = 2048;

enum class Formato { Png, Jpeg, Gif, Bmp, Webp };

// The format by the signature the bytes begin with; when they begin with none, by the extension
// (any case, without the dot); none when neither tells.
std::optional<Formato> formato_de(std::span<const std::uint8_t> bytes, std::string_view extensao);

struct FalhaDeImagem {
    enum class Tipo {
        FormatoDesconhecido,
        Danificada,    // the decoder gave up on the bytes
        GrandeDemais,  // the declared size needs more than the budget in pixels alone
        SemOrcamento,  // the decoder asked for more than the budget
    };
    Tipo tipo = Tipo::Danificada;
    std::uint32_t largura = 0;  // the declared size, for `GrandeDemais`
    std::uint32_t altura = 0;
    bool operator==(const FalhaDeImagem&) const = default;
};

// Straight-alpha RGBA pixels, or why there are none. `orcamento` is the allocation budget (tests
// give smaller ones).
std::variant<gui::Image, FalhaDeImagem> decodifica(
    std::span<const std::uint8_t> bytes, std::string_view extensao,
    std::size_t orcamento = ORCAMENTO_DE_DECODIFICACAO);

// The size that fits within `lado` × `lado` with the aspect ratio kept (each side at least 1);
// the size itself when it fits already.
struct Tamanho {
    int largura = 0;
    int altura = 0;
    bool operator==(const Tamanho&) const = default;
};
Tamanho cabe_em(Tamanho tamanho, int lado = LADO_MAXIMO);

// The image shrunk to `cabe_em` its size, colours weighted by alpha so that transparent pixels
// lend none of theirs; the image itself when it fits.
gui::Image reduz(gui::Image imagem, int lado = LADO_MAXIMO);

}  // namespace reading
