// Widget ids: 64-bit hashes of a tag and any keys (numbers, texts, other ids), stable from
// frame to frame, so that state and interaction follow a widget rather than its position.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace gui {

class Id {
public:
    constexpr Id() = default;
    static constexpr Id from_value(std::uint64_t value) { return Id(value); }

    template <class... Keys>
    static constexpr Id make(std::string_view tag, const Keys&... keys) {
        Id id = Id(OFFSET).mix(tag);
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
    static constexpr std::uint64_t OFFSET = 0xcbf29ce484222325ull;
    static constexpr std::uint64_t PRIME = 0x100000001b3ull;

    constexpr explicit Id(std::uint64_t value) : value_(value) {}
    // FNV-1a over the bytes, with the length folded in so that ("ab", "c") and ("a", "bc")
    // give different ids.
    constexpr Id mix(std::string_view bytes) const {
        std::uint64_t h = mix_number(bytes.size()).value_;
        for (char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * PRIME;
        return Id(h);
    }
    constexpr Id mix_number(std::uint64_t n) const {
        std::uint64_t h = value_;
        for (int i = 0; i < 8; ++i) h = (h ^ ((n >> (i * 8)) & 0xFF)) * PRIME;
        return Id(h);
    }

    std::uint64_t value_ = 0;
};

struct IdHash {
    std::size_t operator()(Id id) const { return static_cast<std::size_t>(id.value()); }
};

// A set of ids filled anew every frame: open addressing in one array that keeps its room when
// cleared, so that a frame with the widgets of the last one allocates nothing. Clearing costs
// the room, so a room far beyond what the last frame used (one frame of a long note drawn
// whole) is given back rather than cleared every frame after it.
class IdSet {
public:
    // Whether `id` was not in the set yet.
    bool insert(Id id) {
        if (id.value() == FREE_SLOT) return !std::exchange(has_free_value_, true);
        if ((size_ + 1) * 2 > slots_.size()) grow();
        std::uint64_t& slot = slots_[place(id.value(), slots_)];
        if (slot == id.value()) return false;
        slot = id.value();
        ++size_;
        return true;
    }
    bool contains(Id id) const {
        if (id.value() == FREE_SLOT) return has_free_value_;
        return !slots_.empty() && slots_[place(id.value(), slots_)] == id.value();
    }
    void clear() {
        const std::size_t room = room_for(size_);
        if (slots_.size() > 4 * room) {
            slots_ = std::vector<std::uint64_t>(room, FREE_SLOT);
        } else {
            std::fill(slots_.begin(), slots_.end(), FREE_SLOT);
        }
        size_ = 0;
        has_free_value_ = false;
    }

    // How many slots it holds, which is what clearing it costs.
    std::size_t room() const { return slots_.size(); }

private:
    static constexpr std::uint64_t FREE_SLOT = 0;
    static constexpr std::size_t LEAST_ROOM = 64;

    // The room that `grow` reaches for `count` ids.
    static std::size_t room_for(std::size_t count) {
        std::size_t room = LEAST_ROOM;
        while ((count + 1) * 2 > room) room *= 2;
        return room;
    }

    // The slot holding `value`, or the free slot where it would go.
    static std::size_t place(std::uint64_t value, const std::vector<std::uint64_t>& slots) {
        const std::size_t mask = slots.size() - 1;
        std::size_t at = static_cast<std::size_t>(value * 0x9E3779B97F4A7C15ull >> 32) & mask;
        while (slots[at] != FREE_SLOT && slots[at] != value) at = (at + 1) & mask;
        return at;
    }
    void grow() {
        std::vector<std::uint64_t> bigger(std::max(LEAST_ROOM, slots_.size() * 2), FREE_SLOT);
        for (std::uint64_t value : slots_) {
            if (value != FREE_SLOT) bigger[place(value, bigger)] = value;
        }
        slots_ = std::move(bigger);
    }

    std::vector<std::uint64_t> slots_;
    std::size_t size_ = 0;
    bool has_free_value_ = false;  // the id whose value marks a free slot
};

}  // namespace gui
