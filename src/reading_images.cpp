#include "reading_images.h"

#include <webp/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

// [SECTION] Counted allocations
//
// stb_image allocates through these. The count is per thread and per decode: `Orcamento` opens
// it, every allocation that would take the live total past the budget is refused (the decoder
// then fails as out of memory), and the refusal is remembered so the failure can say why.

namespace {

struct Contagem {
    std::size_t orcamento = 0;
    std::size_t vivos = 0;
    bool recusou = false;
};
thread_local Contagem contagem;

// Each block carries its size in front, on the alignment malloc gives.
constexpr std::size_t CABECALHO = alignof(std::max_align_t);

void* aloca(std::size_t tamanho) {
    if (tamanho > contagem.orcamento - contagem.vivos) {
        contagem.recusou = true;
        return nullptr;
    }
    auto* bloco = static_cast<unsigned char*>(std::malloc(tamanho + CABECALHO));
    if (bloco == nullptr) return nullptr;
    std::memcpy(bloco, &tamanho, sizeof tamanho);
    contagem.vivos += tamanho;
    return bloco + CABECALHO;
}

std::size_t tamanho_de(void* p) {
    std::size_t tamanho;
    std::memcpy(&tamanho, static_cast<unsigned char*>(p) - CABECALHO, sizeof tamanho);
    return tamanho;
}

void libera(void* p) {
    if (p == nullptr) return;
    contagem.vivos -= tamanho_de(p);
    std::free(static_cast<unsigned char*>(p) - CABECALHO);
}

void* realoca(void* p, std::size_t tamanho) {
    if (p == nullptr) return aloca(tamanho);
    const std::size_t antigo = tamanho_de(p);
    if (tamanho > antigo && tamanho - antigo > contagem.orcamento - contagem.vivos) {
        contagem.recusou = true;
        return nullptr;
    }
    auto* bloco = static_cast<unsigned char*>(
        std::realloc(static_cast<unsigned char*>(p) - CABECALHO, tamanho + CABECALHO));
    if (bloco == nullptr) return nullptr;
    std::memcpy(bloco, &tamanho, sizeof tamanho);
    contagem.vivos = contagem.vivos - antigo + tamanho;
    return bloco + CABECALHO;
}

// One decode's count, from its start to its end.
class Orcamento {
public:
    explicit Orcamento(std::size_t orcamento) { contagem = {orcamento, 0, false}; }
    ~Orcamento() { contagem = {}; }
    Orcamento(const Orcamento&) = delete;
    Orcamento& operator=(const Orcamento&) = delete;
    bool recusou() const { return contagem.recusou; }
};

}  // namespace

// Only the formats the program shows: bytes of any other kind are never guessed at. Static, so
// that the decoder of the emoji images (the system's library, all formats) is a separate one.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_MALLOC(size) aloca(size)
#define STBI_REALLOC(p, size) realoca(p, size)
#define STBI_FREE(p) libera(p)
#include <stb_image.h>

#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

namespace reading {

// [SECTION] Formats

namespace {

bool comeca_com(std::span<const std::uint8_t> bytes, std::string_view assinatura,
                std::size_t onde = 0) {
    return bytes.size() >= onde + assinatura.size() &&
           std::memcmp(bytes.data() + onde, assinatura.data(), assinatura.size()) == 0;
}

std::optional<Formato> pela_assinatura(std::span<const std::uint8_t> bytes) {
    if (comeca_com(bytes, "\x89PNG\r\n\x1a\n")) return Formato::Png;
    if (comeca_com(bytes, "\xFF\xD8\xFF")) return Formato::Jpeg;
    if (comeca_com(bytes, "GIF87a") || comeca_com(bytes, "GIF89a")) return Formato::Gif;
    if (comeca_com(bytes, "BM")) return Formato::Bmp;
    if (comeca_com(bytes, "RIFF") && comeca_com(bytes, "WEBP", 8)) return Formato::Webp;
    return std::nullopt;
}

bool igual_sem_caixa(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::optional<Formato> pela_extensao(std::string_view extensao) {
    struct Nome {
        std::string_view extensao;
        Formato formato;
    };
    constexpr std::array<Nome, 6> NOMES = {{{"png", Formato::Png},
                                            {"jpg", Formato::Jpeg},
                                            {"jpeg", Formato::Jpeg},
                                            {"gif", Formato::Gif},
                                            {"bmp", Formato::Bmp},
                                            {"webp", Formato::Webp}}};
    for (const Nome& nome : NOMES) {
        if (igual_sem_caixa(nome.extensao, extensao)) return nome.formato;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Formato> formato_de(std::span<const std::uint8_t> bytes, std::string_view extensao) {
    if (auto formato = pela_assinatura(bytes)) return formato;
    return pela_extensao(extensao);
}

// [SECTION] Decoding

namespace {

using Resultado = std::variant<gui::Image, FalhaDeImagem>;

FalhaDeImagem falha(FalhaDeImagem::Tipo tipo) {
    return {tipo, 0, 0};
}

// The pixels alone of the declared size would pass the budget.
bool grande_demais(std::uint64_t largura, std::uint64_t altura, std::size_t orcamento) {
    return largura * altura * 4 > orcamento;
}

std::uint32_t big_endian(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
           std::uint32_t(bytes[at + 2]) << 8 | std::uint32_t(bytes[at + 3]);
}

// stb refuses to read the header of a PNG whose pixels would pass 1 GiB; such a size is read
// here, so that the refusal can name it.
std::optional<FalhaDeImagem> png_grande_demais(std::span<const std::uint8_t> bytes,
                                               std::size_t orcamento) {
    if (pela_assinatura(bytes) != Formato::Png || !comeca_com(bytes, "IHDR", 12) ||
        bytes.size() < 24) {
        return std::nullopt;
    }
    const std::uint32_t largura = big_endian(bytes, 16), altura = big_endian(bytes, 20);
    if (!grande_demais(largura, altura, orcamento)) return std::nullopt;
    return FalhaDeImagem{FalhaDeImagem::Tipo::GrandeDemais, largura, altura};
}

// Whether every Huffman table of a JPEG holds at most 256 symbols. stb_image (2.27) trusts the
// counts and writes a larger table past the end of its arrays; such a file is damaged and is
// refused before the decoder sees it. Segments are walked as stb walks them: a marker's segment
// by its length, anything else (fill bytes, the data of a scan) a byte at a time.
bool huffman_tables_fit(std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    while (at < bytes.size() && bytes[at] == 0xFF) ++at;
    // stb takes for a JPEG what begins with fill bytes and the start-of-image marker.
    if (at == 0 || at >= bytes.size() || bytes[at] != 0xD8) return true;
    const auto byte = [&](std::size_t i) -> unsigned { return i < bytes.size() ? bytes[i] : 0; };
    for (++at; at + 1 < bytes.size();) {
        const unsigned marker = bytes[at + 1];
        const bool standalone = marker == 0x00 || marker == 0x01 || marker == 0xFF ||
                                (marker >= 0xD0 && marker <= 0xD9);
        if (bytes[at] != 0xFF || standalone) {
            at += bytes[at] == 0xFF && marker != 0xFF ? 2 : 1;
            continue;
        }
        const long length = long(byte(at + 2) << 8 | byte(at + 3));
        if (marker == 0xC4) {
            long left = length - 2;
            for (std::size_t table = at + 4; left > 0;) {
                unsigned symbols = 0;
                for (std::size_t i = 1; i <= 16; ++i) symbols += byte(table + i);
                if (symbols > 256) return false;
                table += 17 + symbols;
                left -= 17 + long(symbols);
            }
        }
        at += 2 + std::size_t(length);
    }
    return true;
}

Resultado por_stb(std::span<const std::uint8_t> bytes, std::size_t orcamento) {
    if (bytes.size() > std::size_t(INT32_MAX) || !huffman_tables_fit(bytes)) {
        return falha(FalhaDeImagem::Tipo::Danificada);
    }
    const int tamanho = static_cast<int>(bytes.size());
    // Reading the header allocates too (a JPEG's decoder state).
    const Orcamento conta(orcamento);
    int largura = 0, altura = 0, canais = 0;
    if (!stbi_info_from_memory(bytes.data(), tamanho, &largura, &altura, &canais)) {
        return png_grande_demais(bytes, orcamento).value_or(falha(FalhaDeImagem::Tipo::Danificada));
    }
    if (grande_demais(largura, altura, orcamento)) {
        return FalhaDeImagem{FalhaDeImagem::Tipo::GrandeDemais, std::uint32_t(largura),
                             std::uint32_t(altura)};
    }
    std::unique_ptr<stbi_uc, decltype(&libera)> pixels(
        stbi_load_from_memory(bytes.data(), tamanho, &largura, &altura, &canais, 4), &libera);
    if (!pixels) {
        return falha(conta.recusou() ? FalhaDeImagem::Tipo::SemOrcamento
                                     : FalhaDeImagem::Tipo::Danificada);
    }
    gui::Image imagem{largura, altura, {}};
    imagem.rgba.assign(pixels.get(), pixels.get() + std::size_t(largura) * altura * 4);
    return imagem;
}

Resultado por_webp(std::span<const std::uint8_t> bytes, std::size_t orcamento) {
    int largura = 0, altura = 0;
    if (!WebPGetInfo(bytes.data(), bytes.size(), &largura, &altura)) {
        return falha(FalhaDeImagem::Tipo::Danificada);
    }
    if (grande_demais(largura, altura, orcamento)) {
        return FalhaDeImagem{FalhaDeImagem::Tipo::GrandeDemais, std::uint32_t(largura),
                             std::uint32_t(altura)};
    }
    gui::Image imagem{largura, altura, {}};
    imagem.rgba.resize(std::size_t(largura) * altura * 4);
    if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), imagem.rgba.data(), imagem.rgba.size(),
                            largura * 4)) {
        return falha(FalhaDeImagem::Tipo::Danificada);
    }
    return imagem;
}

}  // namespace

std::variant<gui::Image, FalhaDeImagem> decodifica(std::span<const std::uint8_t> bytes,
                                                   std::string_view extensao,
                                                   std::size_t orcamento) {
    const std::optional<Formato> formato = formato_de(bytes, extensao);
    if (!formato) return falha(FalhaDeImagem::Tipo::FormatoDesconhecido);
    Resultado resultado =
        *formato == Formato::Webp ? por_webp(bytes, orcamento) : por_stb(bytes, orcamento);
    // A GIF may declare a screen of no height, which stb decodes into no pixels at all.
    if (const auto* imagem = std::get_if<gui::Image>(&resultado);
        imagem && (imagem->width <= 0 || imagem->height <= 0)) {
        return falha(FalhaDeImagem::Tipo::Danificada);
    }
    return resultado;
}

// [SECTION] Shrinking

Tamanho cabe_em(Tamanho tamanho, int lado) {
    if (tamanho.largura <= lado && tamanho.altura <= lado) return tamanho;
    const double escala = std::min(double(lado) / tamanho.largura, double(lado) / tamanho.altura);
    const auto lado_reduzido = [&](int original) {
        return std::clamp(static_cast<int>(std::lround(original * escala)), 1, lado);
    };
    return {lado_reduzido(tamanho.largura), lado_reduzido(tamanho.altura)};
}

gui::Image reduz(gui::Image imagem, int lado) {
    const Tamanho alvo = cabe_em({imagem.width, imagem.height}, lado);
    if (alvo == Tamanho{imagem.width, imagem.height}) return imagem;
    gui::Image menor{alvo.largura, alvo.altura, {}};
    menor.rgba.resize(std::size_t(alvo.largura) * alvo.altura * 4);
    // Without the premultiplied flag the resizer weighs colours by their alpha itself. A box
    // filter averages the pixels each output pixel covers: quick, and without ringing.
    stbir_resize_uint8_generic(imagem.rgba.data(), imagem.width, imagem.height, imagem.width * 4,
                               menor.rgba.data(), menor.width, menor.height, menor.width * 4, 4, 3,
                               0, STBIR_EDGE_CLAMP, STBIR_FILTER_BOX, STBIR_COLORSPACE_SRGB,
                               nullptr);
    return menor;
}

}  // namespace reading
