/*
 * Turns UTF-8 text into byte ranges of emoji, then into marks counted in characters, and later
 * into textures painted over the laid-out rows. A scan skips to places where a sequence may begin,
 * gathers a few code points there and looks up ever shorter prefixes as hexadecimal keys in the
 * embedded index. The ranges found cut the layout sections, whose emoji pieces become transparent
 * and as wide as the image. Marks have to be taken from the same text that is laid out, because
 * painting finds glyphs by character index. Decoded images are cached as textures in the GUI
 * context, while the parsed index is shared by the whole process.
 */
#include "twemoji.h"

#include <stb_image.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>

#include "gui/text/line_box.h"
#include "gui/widgets/widgets_text.h"
#include "platform/ascii.h"

// The images and their index, made at build time by tools/twemoji_assets.sh in the build folder
// and assembled into the program as they are.
#define VELLUMARK_EMBED(symbol, path)                                                      \
    asm(".section .rodata\n.balign 16\n.global " #symbol                                   \
        "\n"                                                                               \
        ".type " #symbol ", @object\n" #symbol ":\n.incbin \"" path "\"\n.global " #symbol \
        "_end\n" #symbol "_end:\n.previous\n")

// The path is pasted between pieces of the assembler text, so each path macro has to expand to a
// string literal.
VELLUMARK_EMBED(vellumark_twemoji_images, VELLUMARK_TWEMOJI_IMAGES);
VELLUMARK_EMBED(vellumark_twemoji_index, VELLUMARK_TWEMOJI_INDEX);
VELLUMARK_EMBED(vellumark_twemoji_package, VELLUMARK_TWEMOJI_PACKAGE);

extern "C" {
// Declared as arrays, not pointers, because the symbol's address is itself the start of the data.
// The bytes carry no terminator, so each length comes from the distance to the matching end
// symbol.
extern const std::uint8_t vellumark_twemoji_images[], vellumark_twemoji_images_end[];
extern const char vellumark_twemoji_index[], vellumark_twemoji_index_end[];
extern const char vellumark_twemoji_package[], vellumark_twemoji_package_end[];
}

namespace twemoji {

namespace ascii = platform::ascii;

namespace {

constexpr char32_t JOINER = U'\u200D';
constexpr char32_t KEYCAP = U'\u20E3';
constexpr char32_t EMOJI_SELECTOR = U'\uFE0F';

// No key of the set names more code points; longer runs of joiners and selectors can only fall
// back to a shorter prefix, and are not looked at further (a long run costs nothing).
constexpr std::size_t MAX_CANDIDATES = 16;

bool is_regional_indicator(char32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}
bool is_skin_tone(char32_t c) {
    return c >= 0x1F3FB && c <= 0x1F3FF;
}
bool is_tag(char32_t c) {
    return c >= 0xE0020 && c <= 0xE007F;
}

// Characters below U+1F000 that show as emoji by default.
bool shows_as_emoji(char32_t c) {
    // Must stay in ascending order without overlaps: the loop gives up at the first range that
    // begins above the character. U+2600, for example, stops at 0x2614 and is reported as text.
    static constexpr std::pair<char32_t, char32_t> RANGES[] = {
        {0x231A, 0x231B}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3}, {0x25FD, 0x25FE},
        {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1},
        {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4},
        {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA}, {0x26FD, 0x26FD},
        {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274C}, {0x274E, 0x274E},
        {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
        {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55},
    };
    for (auto [first, last] : RANGES) {
        if (c < first) return false;
        if (c <= last) return true;
    }
    return false;
}

// Where `trechos` tries a sequence.
bool may_start_emoji(char32_t c) {
    // A cheap filter ahead of any lookup. It has to admit at least whatever `shows_as_emoji`
    // accepts, or those characters would never reach `casa`.
    return c == '#' || c == '*' || ascii::is_digit(c) || c == 0xA9 || c == 0xAE ||
           (c >= 0x2000 && c <= 0x3300) || c >= 0x1F000;
}

bool continues_sequence(char32_t c) {
    return c == JOINER || c == KEYCAP || c == EMOJI_SELECTOR || is_skin_tone(c) || is_tag(c);
}

// A character that shows as text by default is an emoji only with a selector or keycap after
// it: without a sequence character next, `casa` cannot find one (a quick way past digits,
// dashes and arrows).
bool may_have_image(std::string_view text, std::size_t at, gui::Utf8Char c) {
    if (c.value >= 0x1F000 || shows_as_emoji(c.value)) return true;
    const std::size_t next = at + c.length;
    // The characters that continue a sequence all lie outside ASCII, so an ASCII byte next settles
    // the question without decoding it.
    return next < text.size() && static_cast<unsigned char>(text[next]) >= 0x80 &&
           continues_sequence(gui::decode_utf8(text, next).value);
}

std::string_view trim(std::string_view s) {
    constexpr std::string_view SPACE = " \t\r\n\v\f";
    const std::size_t first = s.find_first_not_of(SPACE);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(SPACE) - first + 1);
}

// Accepts spaces around the number and one leading plus sign, but the digits must fill the rest of
// the field. " +12 " gives 12, while "12x", "-5", an empty field and a value beyond 64 bits give
// nothing.
std::optional<std::uint64_t> read_number(std::string_view field) {
    field = trim(field);
    if (field.starts_with('+')) field.remove_prefix(1);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || error != std::errc{} || end != field.data() + field.size()) {
        return std::nullopt;
    }
    return value;
}

// A key built without allocating; long enough for `MAX_CANDIDATES` code points.
class KeyBuffer {
public:
    // The separator goes before each code point but the first, so a key never ends in a dash. Code
    // points up to 10FFFF take at most six digits: sixteen of them with fifteen dashes need 111 of
    // the 112 bytes.
    void append(char32_t c) {
        if (size_ > 0) bytes_[size_++] = '-';
        const auto [end, error] = std::to_chars(&bytes_[size_], bytes_.data() + bytes_.size(),
                                                static_cast<std::uint32_t>(c), 16);
        size_ = static_cast<std::size_t>(end - bytes_.data());
    }
    // Points into this object, so the view must not outlive the buffer; the lookups in `has_image`
    // finish while the temporary still exists.
    std::string_view view() const { return {bytes_.data(), size_}; }

private:
    std::array<char, MAX_CANDIDATES * 7> bytes_{};
    std::size_t size_ = 0;
};

KeyBuffer key_of(std::span<const char32_t> chars, bool keep_selector) {
    KeyBuffer key;
    for (char32_t c : chars) {
        if (keep_selector || c != EMOJI_SELECTOR) key.append(c);
    }
    return key;
}

// Whether the index has an image for the sequence, by the rule of `nome_de`.
bool has_image(std::span<const char32_t> chars) {
    // The written form goes first, so an entry that includes the selector wins. For U+2764 U+FE0F
    // the lookups are "2764-fe0f" and then "2764"; a sequence without a selector needs just the
    // first.
    const Indice& index = indice::lido();
    if (index.contains(key_of(chars, true).view())) return true;
    return std::ranges::find(chars, EMOJI_SELECTOR) != chars.end() &&
           index.contains(key_of(chars, false).view());
}

struct Candidate {
    // The code point is used to build keys, the byte offset to turn a match of so many code points
    // back into a length in the text.
    char32_t value;
    std::size_t end;  // byte offset just past it
};

// The characters that may form the sequence at the start of the text.
std::size_t gather_candidates(std::string_view text, std::array<Candidate, MAX_CANDIDATES>& out) {
    // The text must not be empty, since the first character is taken unconditionally; `casa`
    // checks this. For U+1F468 U+200D U+1F469 the three candidates end at bytes 4, 7 and 11.
    std::size_t count = 0;
    std::size_t at = 0;
    auto take = [&] {
        const gui::Utf8Char c = gui::decode_utf8(text, at);
        at += c.length;
        out[count++] = {c.value, at};
        return c.value;
    };
    const char32_t first = take();
    if (is_regional_indicator(first)) {
        // A flag is exactly two regional indicators, so a third one is left to begin the next
        // sequence.
        if (at < text.size() && is_regional_indicator(gui::decode_utf8(text, at).value)) take();
        return count;
    }
    if (first < 0x80 && !ascii::is_digit(first) && first != '#' && first != '*') return count;
    while (at < text.size() && count < MAX_CANDIDATES) {
        if (!continues_sequence(gui::decode_utf8(text, at).value)) break;
        // A joiner also brings in the character after it, whatever that is; the index decides
        // later whether the pair means anything. Both limits are checked again because the joiner
        // itself may have been the last character or the last free slot.
        if (take() == JOINER && at < text.size() && count < MAX_CANDIDATES) take();
    }
    return count;
}

// Keeps a digit, "©" or similar character from matching on its own: "1" alone is refused even if
// the index has a key for it, while "1" with a selector or a keycap goes on to the lookup.
bool worth_looking_up(std::span<const char32_t> prefix) {
    const char32_t first = prefix.front();
    if (first >= 0x1F000 || shows_as_emoji(first)) return true;
    return std::ranges::any_of(prefix,
                               [](char32_t c) { return c == EMOJI_SELECTOR || c == KEYCAP; });
}

// The first byte of 0x80 or above from `at` on (or `to`), eight bytes at a time: most of a note
// is ASCII.
std::size_t ascii_end(std::string_view text, std::size_t at, std::size_t to) {
    constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ull;
    for (std::uint64_t word; at + 8 <= to; at += 8) {
        // Copied rather than read through a cast pointer, as the position may not be aligned. The
        // test looks at the top bit of all eight bytes at once, so byte order does not matter.
        std::memcpy(&word, text.data() + at, 8);
        // Leaves `at` at the start of the word holding the non-ASCII byte; the byte loop below
        // then finds its exact place, and also handles a tail shorter than eight bytes.
        if (word & HIGH_BITS) break;
    }
    while (at < to && static_cast<unsigned char>(text[at]) < 0x80) ++at;
    return at;
}

// Where a sequence may begin, from `at` on: a character that is not ASCII, or "#", "*" or a digit
// just before one (they need a selector or keycap after them).
std::size_t next_candidate(std::string_view text, std::size_t at) {
    const std::size_t found = ascii_end(text, at, text.size());
    // When the non-ASCII byte is at `at` itself, the byte before belongs to what the caller has
    // already passed. Stepping back there would make `trechos` loop: in "1é" the digit is tried at
    // 0, and the next search from 1 must answer 1.
    if (found == text.size() || found == at) return found;
    const auto before = static_cast<unsigned char>(text[found - 1]);
    return before == '#' || before == '*' || ascii::is_digit(before) ? found - 1 : found;
}

// The characters of the layout between two bytes (see `gui::decode_utf8`).
std::size_t count_chars(std::string_view text, std::size_t from, std::size_t to) {
    // Both ends must fall on character boundaries. An ASCII stretch counts one per byte and the
    // rest is decoded, so "aé😀" with its seven bytes counts three.
    std::size_t count = 0;
    while (from < to) {
        const std::size_t ascii = ascii_end(text, from, to);
        count += ascii - from;
        if (ascii == to) break;
        from = ascii + gui::decode_utf8(text, ascii).length;
        ++count;
    }
    return count;
}

// The ranges that overlap one section after another. Sections come in text order, so the first
// range of each is found by moving on from the previous one; a section out of order is found by
// a search.
class Overlaps {
public:
    // Keeps a view, so the ranges must outlive this object; they must also be sorted and must not
    // overlap, or neither the cursor nor the search would find the right one.
    explicit Overlaps(std::span<const gui::ByteRange> ranges) : ranges_(ranges) {}

    // The ranges that overlap the bytes [start, end).
    std::span<const gui::ByteRange> of(std::size_t start, std::size_t end) {
        // The cursor has passed a range that still reaches beyond `start`, so this section lies
        // before an earlier one. The search finds the first range ending after `start`, which
        // works because the ends ascend as well.
        if (first_ > 0 && ranges_[first_ - 1].end > start) {
            first_ = static_cast<std::size_t>(
                std::ranges::upper_bound(ranges_, start, {}, &gui::ByteRange::end) -
                ranges_.begin());
        }
        while (first_ < ranges_.size() && ranges_[first_].end <= start) ++first_;
        // Looks ahead with a second index and leaves the cursor on the first overlap, since a
        // range may go on into the next section. Range [3, 8) is returned both for section [0, 5)
        // and for section [5, 10).
        std::size_t last = first_;
        while (last < ranges_.size() && ranges_[last].start < end) ++last;
        return ranges_.subspan(first_, last - first_);
    }

private:
    std::span<const gui::ByteRange> ranges_;
    std::size_t first_ = 0;
};

bool is_hidden(const gui::TextFormat& format) {
    // A format without a colour of its own counts as shown.
    return format.color && *format.color == gui::Color::transparent();
}

// The ranges that a section with a fully transparent colour covers are already hidden: an image
// over them would cover the text beside them.
std::vector<gui::ByteRange> shown_ranges(std::span<const gui::LayoutSection> sections,
                                         const std::vector<gui::ByteRange>& ranges) {
    std::vector<bool> hidden(ranges.size(), false);
    Overlaps overlaps(ranges);
    for (const gui::LayoutSection& section : sections) {
        if (!is_hidden(section.format)) continue;
        for (const gui::ByteRange& r :
             overlaps.of(section.byte_range.start, section.byte_range.end)) {
            // The overlaps are views into `ranges`, so the distance from its first element is the
            // range's index. A hidden section touching just part of an emoji drops the whole
            // emoji, as its image cannot be painted in part.
            hidden[&r - ranges.data()] = true;
        }
    }
    std::vector<gui::ByteRange> shown;
    shown.reserve(ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (!hidden[i]) shown.push_back(ranges[i]);
    }
    return shown;
}

// The job's sections cut at the ranges, the ranges' pieces made transparent.
std::vector<gui::LayoutSection> sections_around(std::span<const gui::LayoutSection> sections,
                                                std::span<const gui::ByteRange> ranges) {
    std::vector<gui::LayoutSection> out;
    // Each range has two edges, and each edge adds at most one cut to sections laid end to end, so
    // this room is enough for them.
    out.reserve(sections.size() + 2 * ranges.size());
    Overlaps overlaps(ranges);
    for (const gui::LayoutSection& section : sections) {
        // Section [0, 10) with range [3, 7) becomes [0, 3) as it was, [3, 7) transparent and [7,
        // 10) as it was. The pieces together cover the same bytes as the section.
        const auto [s, e] = section.byte_range;
        bool first = true;
        auto emit = [&](std::size_t from, std::size_t to, const gui::TextFormat& format) {
            // The leading space belongs to the section's beginning; repeating it on later pieces
            // would open gaps in the middle of the text.
            out.push_back({first ? section.leading_space : 0.0f, {from, to}, format});
            first = false;
        };
        // A full copy, so the transparent piece keeps the font and the other settings of its
        // section.
        gui::TextFormat hidden = section.format;
        hidden.color = gui::Color::transparent();
        std::size_t at = s;
        for (const gui::ByteRange& r : overlaps.of(s, e)) {
            if (r.start > at) emit(at, r.start, section.format);
            at = std::min(r.end, e);
            // The image's room at the piece holding the sequence's start; none after a cut.
            hidden.room = r.start >= s ? IMAGEM * section.format.font.size : 0.0f;
            // A range may begin before this section or end after it, so the piece is clamped to
            // the section at both sides. At font size 20 the piece with the start of the emoji
            // gets a room of 23, and a continuation in the next section gets 0, so the image's
            // width is not counted twice.
            emit(std::max(r.start, s), at, hidden);
        }
        // An empty section would otherwise emit nothing and vanish along with its leading space;
        // `first` still being set makes it come out once.
        if (at < e || first) emit(at, e, section.format);
    }
    return out;
}

gui::LayoutJob single_line(std::string_view text, const gui::FontId& font, gui::Color color) {
    return gui::LayoutJob::single_section(std::string(text), gui::TextFormat::simple(font, color));
}

bool has_non_ascii(std::string_view text) {
    return std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

using TextureCache = std::unordered_map<std::string, std::optional<gui::TextureId>>;

// The context's textures: ids belong to the context that made them.
TextureCache& textures_of(gui::Context& ctx) {
    static const gui::Id id = gui::Id::make("twemoji.texturas");
    return ctx.memory<TextureCache>(id);
}

std::optional<gui::Image> decode_png(std::span<const std::uint8_t> bytes) {
    int width = 0, height = 0, channels = 0;
    // Owns the decoder's buffer, so it is released on each way out. The 4 asks for RGBA whatever
    // the file holds, which is why the size below does not use `channels`.
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                              &channels, 4),
        &stbi_image_free);
    if (!pixels) return std::nullopt;
    gui::Image image{width, height, {}};
    image.rgba.assign(pixels.get(), pixels.get() + std::size_t(width) * height * 4);
    return image;
}

std::optional<gui::TextureId> upload(gui::Context& ctx, const Indice& index,
                                     std::span<const std::uint8_t> block, const std::string& key) {
    const auto found = index.find(key);
    if (found == index.end()) return std::nullopt;
    const auto [offset, length] = found->second;
    // The offset is tested first so that the subtraction cannot wrap, and a sum of two huge values
    // from the index is never formed. In a block of 100 bytes, offset 90 with length 20 is refused
    // as 20 exceeds 10. The last test protects the conversion to `int` in `decode_png`.
    if (offset > block.size() || length > block.size() - offset || length > INT32_MAX) {
        return std::nullopt;
    }
    const std::optional<gui::Image> image = decode_png(block.subspan(offset, length));
    if (!image) return std::nullopt;
    return ctx.textures().create(
        *image,
        {.filter = gui::TextureFilter::Linear, .mipmaps = true, .wrap = gui::TextureWrap::Clamp});
}

std::u32string chars_of(std::string_view text) {
    std::u32string chars;
    for (std::size_t at = 0; at < text.size();) {
        const gui::Utf8Char c = gui::decode_utf8(text, at);
        chars.push_back(c.value);
        at += c.length;
    }
    return chars;
}

// Where a cut of a name may fall: never inside a sequence that shows as one thing.
bool may_cut_before(char32_t c) {
    return c != JOINER && c != KEYCAP && c != U'\uFE0E' && c != EMOJI_SELECTOR &&
           !is_skin_tone(c) && !is_tag(c) && !(c >= 0x300 && c <= 0x36F) &&
           !(c >= 0x1AB0 && c <= 0x1AFF) && !(c >= 0x20D0 && c <= 0x20FF) &&
           !(c >= 0xFE20 && c <= 0xFE2F);
}

std::vector<std::size_t> cut_positions(std::string_view text) {
    const std::vector<gui::ByteRange> ranges = trechos(text);
    // Position 0 is always present, so the binary search in `corta_com_reticencias` has somewhere
    // to begin; the end of the text is not a position, as the whole text is tried separately.
    std::vector<std::size_t> positions{0};
    auto range = ranges.begin();
    gui::Utf8Char previous = gui::decode_utf8(text, 0);
    for (std::size_t at = previous.length; at < text.size();) {
        const gui::Utf8Char c = gui::decode_utf8(text, at);
        while (range != ranges.end() && range->end <= at) ++range;
        // Strictly inside: a cut right before an emoji is allowed. The range cursor moves along
        // with `at`, so the text is passed over once.
        const bool inside_emoji = range != ranges.end() && range->start < at;
        // Any two regional indicators side by side block a cut, so several flags in a row without
        // a space stay together as a unit.
        const bool inside_flag =
            is_regional_indicator(previous.value) && is_regional_indicator(c.value);
        if (previous.value != JOINER && may_cut_before(c.value) && !inside_flag && !inside_emoji) {
            positions.push_back(at);
        }
        previous = c;
        at += c.length;
    }
    return positions;
}

}  // namespace

Indice le_indice(std::string_view texto) {
    // The keys are views into `texto`, which therefore has to outlive the returned index.
    Indice index;
    while (!texto.empty()) {
        const std::size_t newline = texto.find('\n');
        std::string_view line = texto.substr(0, newline);
        texto.remove_prefix(newline == std::string_view::npos ? texto.size() : newline + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        std::array<std::string_view, 3> fields;
        std::size_t count = 0;
        // Stops when the line runs out, so "key", TAB, "12", TAB yields two fields and is skipped.
        // Anything after a third tab is ignored.
        for (; count < fields.size() && !line.empty(); ++count) {
            const std::size_t tab = line.find('\t');
            fields[count] = line.substr(0, tab);
            line = tab == std::string_view::npos ? std::string_view{} : line.substr(tab + 1);
        }
        if (count < fields.size()) continue;
        const auto offset = read_number(fields[1]);
        const auto length = read_number(fields[2]);
        if (offset && length) index.insert_or_assign(trim(fields[0]), Entrada{*offset, *length});
    }
    return index;
}

namespace indice {

const Indice& lido() {
    // Initialised under the language's guarantee for local statics, so simultaneous first calls
    // parse it once. The keys stay valid because the embedded text lives as long as the program.
    static const Indice index =
        le_indice({vellumark_twemoji_index, static_cast<std::size_t>(vellumark_twemoji_index_end -
                                                                     vellumark_twemoji_index)});
    return index;
}

std::span<const std::uint8_t> bloco() {
    return {vellumark_twemoji_images,
            static_cast<std::size_t>(vellumark_twemoji_images_end - vellumark_twemoji_images)};
}

}  // namespace indice

Pacote pacote() {
    const std::string_view texto{
        vellumark_twemoji_package,
        static_cast<std::size_t>(vellumark_twemoji_package_end - vellumark_twemoji_package)};
    const std::size_t tab = texto.find('\t');
    // Without a tab the whole text is taken as the version and the repository stays empty.
    if (tab == std::string_view::npos) return {trim(texto), {}};
    return {trim(texto.substr(0, tab)), trim(texto.substr(tab + 1))};
}

std::string nome_de(std::u32string_view caracteres) {
    // Has to spell keys just as `KeyBuffer` does (lower-case, no padding, "#" as "23"); if the two
    // differed, `casa` would accept an emoji whose texture could not be found.
    const Indice& index = indice::lido();
    std::string written;
    for (char32_t c : caracteres) {
        if (!written.empty()) written += '-';
        std::array<char, 8> hex;
        const auto [end, error] =
            std::to_chars(hex.begin(), hex.end(), static_cast<std::uint32_t>(c), 16);
        written.append(hex.begin(), end);
    }
    if (caracteres.find(EMOJI_SELECTOR) == std::u32string_view::npos || index.contains(written)) {
        return written;
    }
    std::u32string bare(caracteres);
    std::erase(bare, EMOJI_SELECTOR);
    // Recurses once at most: the second call has no selector left and returns its key whether or
    // not the index has it.
    return nome_de(bare);
}

std::optional<std::size_t> casa(std::string_view texto) {
    if (texto.empty()) return std::nullopt;
    std::array<Candidate, MAX_CANDIDATES> candidates;
    const std::size_t count = gather_candidates(texto, candidates);
    std::array<char32_t, MAX_CANDIDATES> chars;
    std::transform(candidates.begin(), candidates.begin() + count, chars.begin(),
                   [](const Candidate& c) { return c.value; });
    // Goes from the longest prefix down, so a joined family wins over its first member. If U+1F468
    // U+200D U+1F469 has no image, the prefix ending in the joiner is skipped and U+1F468 alone
    // may match with 4 bytes, leaving the rest for the next search.
    for (std::size_t length = count; length > 0; --length) {
        const std::span<const char32_t> prefix(chars.data(), length);
        if (prefix.back() == JOINER || !worth_looking_up(prefix)) continue;
        if (has_image(prefix)) return candidates[length - 1].end;
    }
    return std::nullopt;
}

bool tem_imagem(std::string_view texto) {
    // No match compares unequal to any size, and a match shorter than the text means something
    // follows the emoji.
    return !texto.empty() && casa(texto) == texto.size();
}

std::vector<gui::ByteRange> trechos(std::string_view texto) {
    std::vector<gui::ByteRange> ranges;
    for (std::size_t at = next_candidate(texto, 0); at < texto.size();) {
        const gui::Utf8Char c = gui::decode_utf8(texto, at);
        // Without a match the scan moves past this one character; with one it moves past the whole
        // sequence, which keeps the ranges ordered and apart.
        std::size_t next = at + c.length;
        if (may_start_emoji(c.value) && may_have_image(texto, at, c)) {
            if (const auto length = casa(texto.substr(at))) {
                ranges.push_back({at, at + *length});
                next = at + *length;
            }
        }
        at = next_candidate(texto, next);
    }
    return ranges;
}

namespace {

// The marks of the ranges, counting characters from `chars` at byte `counted_to`.
std::vector<Marca> marks_of(std::string_view text, std::span<const gui::ByteRange> ranges,
                            std::size_t counted_to, std::size_t chars) {
    std::vector<Marca> marks;
    marks.reserve(ranges.size());
    for (const gui::ByteRange& r : ranges) {
        // The count carries on from the previous range, so the text is counted once overall. In
        // "a😀b😀" the marks come out as [1, 2) and [3, 4), though the bytes are [1, 5) and [6, 10).
        chars += count_chars(text, counted_to, r.start);
        const std::size_t length = count_chars(text, r.start, r.end);
        marks.push_back(
            {std::string(text.substr(r.start, r.end - r.start)), chars, chars + length});
        chars += length;
        counted_to = r.end;
    }
    return marks;
}

}  // namespace

std::vector<Marca> marca_job(gui::LayoutJob& job) {
    // A second call on the same job returns no marks, since the first made those emoji transparent
    // and they now count as hidden; the caller has to keep the marks from the first call.
    const std::vector<gui::ByteRange> ranges = shown_ranges(job.sections, trechos(job.text));
    if (ranges.empty()) return {};
    std::vector<Marca> marks = marks_of(job.text, ranges, 0, 0);
    job.sections = sections_around(job.sections, ranges);
    return marks;
}

std::vector<Marca> marca_secoes(gui::LayoutJob& job, std::size_t first, std::uint64_t chars) {
    return marca_secoes(job.text, job.sections, first, chars);
}

std::vector<Marca> marca_secoes(std::string_view text, std::vector<gui::LayoutSection>& sections,
                                std::size_t first, std::uint64_t chars) {
    if (first >= sections.size()) return {};
    const std::size_t from = sections[first].byte_range.start;
    const std::size_t to = sections.back().byte_range.end;
    // Even a keycap sequence has a non-ASCII character, so an all-ASCII run cannot hold an emoji
    // and its sections stay untouched.
    if (to <= from || ascii_end(text, from, to) == to) return {};
    const std::string_view run_text = text.substr(from, to - from);
    std::vector<gui::ByteRange> ranges = trechos(run_text);
    // `trechos` saw just the run, so its offsets are moved back to the whole text, which the
    // sections and `marks_of` refer to.
    for (gui::ByteRange& r : ranges) r = {r.start + from, r.end + from};
    const std::span<const gui::LayoutSection> run(sections.begin() + first, sections.end());
    ranges = shown_ranges(run, ranges);
    if (ranges.empty()) return {};
    std::vector<Marca> marks = marks_of(text, ranges, from, chars);
    // Built in a separate vector because `run` is a view into `sections`; the old tail may be
    // removed only after it has been read.
    std::vector<gui::LayoutSection> cut = sections_around(run, ranges);
    sections.resize(first);
    sections.insert(sections.end(), cut.begin(), cut.end());
    return marks;
}

std::optional<gui::TextureId> textura(gui::Context& ctx, std::string_view emoji,
                                      const Indice& indice, std::span<const std::uint8_t> bloco) {
    // Spellings with and without the selector that resolve to one key share one texture.
    std::string key = nome_de(chars_of(emoji));
    TextureCache& cache = textures_of(ctx);
    // An entry may hold an empty value, which is a remembered failure and is returned as such. The
    // cache knows the key alone, so within one context the first set of images asked for an emoji
    // decides what later calls get.
    if (auto found = cache.find(key); found != cache.end()) return found->second;
    const std::optional<gui::TextureId> texture = upload(ctx, indice, bloco, key);
    cache.emplace(std::move(key), texture);
    return texture;
}

std::optional<gui::TextureId> textura(gui::Context& ctx, std::string_view emoji) {
    return textura(ctx, emoji, indice::lido(), indice::bloco());
}

void pinta_marcas(const gui::Painter& painter, gui::Context& ctx, const gui::Galley& galley,
                  float x, float y, std::span<const Marca> marcas, float tamanho) {
    if (marcas.empty()) return;
    // Only the marks that begin on a row the clip meets (an image reaches half its side beyond
    // its row's middle, a heading's more than the body's): a long text's thousands of emoji cost
    // what shows of them.
    const float reach = IMAGEM * tamanho;
    // The clip is in the painter's coordinates; taking away `y` below brings it into the galley's,
    // and `reach` widens it for images that stick out of their rows.
    const gui::Rect clip = painter.clip_rect();
    gui::Fonts& fonts = gui::text_engine(ctx).fonts();
    galley.for_each_row(
        clip.min.y - y - reach, clip.max.y - y + reach,
        [&](const gui::Galley::Placed& placed, const gui::RowRef& row) {
            const std::uint64_t first = row.char_start;
            const std::uint64_t end = first + row.row->char_count();
            // A text cut with "…" shows none of the emoji the cut reached.
            const bool cut = galley.elided() && row.index + 1 == galley.row_count();
            // Leaves out the last character of a cut row. With `first` 10 and six characters,
            // `end` is 16 and this is 15, so a mark [14, 15) is painted and [14, 16) is not.
            const std::uint64_t shown_end = end - 1;
            // The binary search relies on the marks being sorted by their first character. A mark
            // is painted on the row where it begins, so one that runs on into the next row is not
            // painted twice.
            for (auto mark = std::ranges::lower_bound(marcas, first, {}, &Marca::inicio);
                 mark != marcas.end() && mark->inicio < end; ++mark) {
                // Later marks end later still, so none of the rest on this row could be shown
                // either.
                if (cut && mark->fim > shown_end) break;
                const std::optional<gui::TextureId> texture = textura(ctx, mark->emoji);
                if (!texture) continue;
                // Where the caret stands before a character of this row, as `caret_rect` has it.
                const auto caret_x = [&](std::uint64_t index) {
                    // Glyphs are indexed from the row's start; an index past the last glyph, such
                    // as the row's final position, stands at its right edge.
                    const std::size_t local = index - first;
                    return local < row.row->glyphs.size() ? row.row->glyphs[local].x
                                                          : row.row->right;
                };
                const float start = caret_x(mark->inicio);
                // An emoji that ends on another row takes its end from the whole galley. That may
                // lie to the left of the start, hence the clamp to zero where `width` is used.
                const float stop =
                    mark->fim < end ? caret_x(mark->fim) : galley.caret_rect(mark->fim).min.x;
                const float width = stop - start;
                // The room `marca_job` gave the emoji, the image's own at its text's size.
                const std::size_t local = mark->inicio - first;
                const float room =
                    local < row.row->glyphs.size() ? row.row->glyphs[local].advance : 0;
                // With a room of 23, half and middle are both 11.5 and the square fills the room
                // exactly. Without a room, at size 20 and a glyph width of 30, the square is still
                // 23 wide but centred 15 from the start.
                const float half = (room > 0 ? room : IMAGEM * tamanho) / 2;
                const float middle = room > 0 ? room / 2 : std::max(width, 0.0f) / 2;
                // On its text's line, which a row taller than its text may not centre.
                const float line =
                    local < row.row->glyphs.size()
                        ? gui::text_middle(fonts, galley, placed, row, row.row->glyphs[local])
                        : (row.top() + row.bottom()) / 2;
                const gui::Vec2 centre{x + start + middle, y + line};
                painter.image(*texture,
                              {centre - gui::Vec2{half, half}, centre + gui::Vec2{half, half}},
                              {{0, 0}, {1, 1}}, gui::Color::white());
            }
        });
}

void pinta_sobre(gui::Ui& ui, const gui::Galley& galley, gui::Vec2 posicao,
                 std::span<const Marca> marcas, float tamanho) {
    pinta_marcas(ui.painter(), ui.ctx(), galley, posicao.x, posicao.y, marcas, tamanho);
}

Montado monta(std::string_view texto, const gui::FontId& fonte, gui::Color cor) {
    Montado made{single_line(texto, fonte, cor), {}};
    if (has_non_ascii(texto)) made.marcas = marca_job(made.job);
    return made;
}

Nome nome(gui::Context& ctx, std::string_view texto, const gui::FontId& fonte, gui::Color cor,
          std::optional<float> largura_maxima) {
    gui::TextEngine& engine = gui::text_engine(ctx);
    Montado made = monta(texto, fonte, cor);
    // Takes the job and leaves the marks in `made`, to be returned with the galley.
    gui::GalleyRef galley = engine.layout(std::move(made.job));
    if (largura_maxima && galley->rect().width() > *largura_maxima) {
        // Measured with the emoji's rooms, as the name is laid out.
        const std::string cut = corta_com_reticencias(texto, [&](std::string_view candidate) {
            // Each trial is marked and laid out like the final name, because an emoji's room
            // differs from its glyphs' width; measuring the plain text could pick a cut that does
            // not fit.
            return engine.layout(monta(candidate, fonte, cor).job)->rect().width() <=
                   *largura_maxima;
        });
        // The marks are made again from the cut text, as those of the full name may point past its
        // end.
        made = monta(cut, fonte, cor);
        galley = engine.layout(std::move(made.job));
    }
    return {std::move(made.marcas), std::move(galley)};
}

std::string corta_com_reticencias(std::string_view texto,
                                  const std::function<bool(std::string_view)>& cabe) {
    // Tried without "…" first, so a text that just fits is not shortened to make room for the
    // dots.
    if (cabe(texto)) return std::string(texto);
    const std::vector<std::size_t> positions = cut_positions(texto);
    auto candidate = [&](std::size_t i) {
        return std::string(texto.substr(0, positions[i])) + "…";
    };
    // `lo` is a cut that fits, or 0 untested; `hi` is one that does not, or the end of the list.
    // This needs `cabe` to keep refusing once a prefix is too long. With six positions where 3 is
    // the last to fit, it tries 3, then 4, and stops at 3. If nothing fits, the result is "…"
    // alone.
    std::size_t lo = 0, hi = positions.size();
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (cabe(candidate(mid))) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return candidate(lo);
}

void pinta_nome(const gui::Painter& painter, gui::Context& ctx, const Nome& nome, Ancora ancora,
                gui::Vec2 ponto, gui::Color cor, float tamanho) {
    const gui::Vec2 size = nome.galley->rect().size();
    auto shift = [](gui::Align align, float extent) {
        return align == gui::Align::Max ? extent : align == gui::Align::Center ? extent / 2 : 0;
    };
    // Moves the given point to the rectangle's top left corner: a name 80 wide goes 40 to the left
    // for Center and 80 for Max. Text and images below both use the moved point, which keeps them
    // aligned.
    ponto -= gui::Vec2{shift(ancora.horizontal, size.x), shift(ancora.vertical, size.y)};
    if (!nome.galley->text().empty())
        gui::text_engine(ctx).paint(painter, *nome.galley, ponto, cor);
    // Comes after the text so that the images lie on top of it.
    pinta_marcas(painter, ctx, *nome.galley, ponto.x, ponto.y, nome.marcas, tamanho);
}

}  // namespace twemoji
