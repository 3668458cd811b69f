// Widget ids: 64-bit hashes of a tag and any keys (numbers, texts, other ids), stable from
// frame to frame, so that state and interaction follow a widget rather than its position.
#pragma once

#include <concepts>
#include <cstdint>
#include <string_view>

namespace gui {

class Id {
public:
    constexpr Id() = default;
    static constexpr Id from_value(std::uint64_t value) { return Id(value); }

    template <class... Keys>
    static constexpr Id make(std::string_view tag, const Keys&... keys) {
        Id id = Id(offset).mix(tag);
        ((id = id.with(keys)), ...);
        return id;
    }

    constexpr Id with(std::string_view key) const { return mix(key); }
    constexpr Id with(const char* key) const { return mix(std::string_view(key)); }
    constexpr Id with(Id key) const { return mix_number(key.value_); }
    template <std::integral N>
    constexpr Id with(N key) const {
        return mix_number(static_cast<std::uint64_t>(key));
    }

    constexpr std::uint64_t value() const { return value_; }
    constexpr bool operator==(const Id&) const = default;
    constexpr auto operator<=>(const Id&) const = default;

private:
    static constexpr std::uint64_t offset = 0xcbf29ce484222325ull;
    static constexpr std::uint64_t prime = 0x100000001b3ull;

    constexpr explicit Id(std::uint64_t value) : value_(value) {}
    // FNV-1a over the bytes, with the length folded in so that ("ab", "c") and ("a", "bc")
    // give different ids.
    constexpr Id mix(std::string_view bytes) const {
        std::uint64_t h = mix_number(bytes.size()).value_;
        for (char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * prime;
        return Id(h);
    }
    constexpr Id mix_number(std::uint64_t n) const {
        std::uint64_t h = value_;
        for (int i = 0; i < 8; ++i) h = (h ^ ((n >> (i * 8)) & 0xFF)) * prime;
        return Id(h);
    }

    std::uint64_t value_ = 0;
};

struct IdHash {
    std::size_t operator()(Id id) const { return static_cast<std::size_t>(id.value()); }
};

}  // namespace gui
