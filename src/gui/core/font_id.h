// Which font a piece of text asks for: a family by kind or by name, and a size. Plain values,
// known to the style below the text engine, so that choosing a font needs no font loaded.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace gui {

// A family is an ordered list of face names; a character takes the first face that has it.
// A named family holds its name as a small number given once per distinct name, so that formats
// (one per section of every layout job) copy and compare without touching strings.
struct FontFamily {
    enum class Kind : std::uint8_t { proportional, monospace, named };
    Kind kind = Kind::proportional;
    std::uint32_t name_id = 0;  // only for Kind::named; 0 is the empty name

    static FontFamily proportional() { return {}; }
    static FontFamily monospace() { return {Kind::monospace, 0}; }
    static FontFamily named(std::string_view name) { return {Kind::named, intern(name)}; }
    const std::string& name() const;
    // Ordered by the numbers given to names (the order they were first met), not by name.
    auto operator<=>(const FontFamily&) const = default;

private:
    static std::uint32_t intern(std::string_view name);
};

struct FontId {
    float size = 14.0f;  // points
    FontFamily family;
    bool operator==(const FontId&) const = default;
};

}  // namespace gui
