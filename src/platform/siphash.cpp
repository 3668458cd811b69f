/*
 * Computes a keyed SipHash over text that may arrive in pieces, with the number of rounds chosen
 * by the caller. `write` mixes whole 8-byte blocks into `v_` and keeps up to 7 left-over bytes in
 * `tail_`, placed by `length_`, so how the text is cut does not change the result. `finish` closes
 * a copy of the state; `siphash` does it all for one text.
 */
#include "platform/siphash.h"

#include <bit>
#include <cstring>

namespace platform {

namespace {

std::uint64_t load_little_endian(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    // Swapped on big-endian machines, so that the same bytes give the same hash everywhere.
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

}  // namespace

SipHasher::SipHasher(std::uint64_t key0, std::uint64_t key1, SipRounds rounds)
    : v_{key0 ^ 0x736f6d6570736575ull, key1 ^ 0x646f72616e646f6dull, key0 ^ 0x6c7967656e657261ull,
         key1 ^ 0x7465646279746573ull},
      rounds_(rounds) {}

void SipHasher::round(std::uint64_t (&v)[4]) {
    v[0] += v[1];
    v[1] = std::rotl(v[1], 13);
    v[1] ^= v[0];
    v[0] = std::rotl(v[0], 32);
    v[2] += v[3];
    v[3] = std::rotl(v[3], 16);
    v[3] ^= v[2];
    v[0] += v[3];
    v[3] = std::rotl(v[3], 21);
    v[3] ^= v[0];
    v[2] += v[1];
    v[1] = std::rotl(v[1], 17);
    v[1] ^= v[2];
    v[2] = std::rotl(v[2], 32);
}

void SipHasher::compress(std::uint64_t block) {
    v_[3] ^= block;
    for (int i = 0; i < rounds_.compression; ++i) round(v_);
    v_[0] ^= block;
}

void SipHasher::write(std::string_view bytes) {
    std::size_t pos = 0;
    // First complete the block a previous piece left unfinished, a byte at a time.
    while (length_ % 8 != 0 && pos < bytes.size()) {
        tail_ |= std::uint64_t{static_cast<unsigned char>(bytes[pos])} << (8 * (length_ % 8));
        ++pos;
        ++length_;
        if (length_ % 8 == 0) {
            compress(tail_);
            tail_ = 0;
        }
    }
    // The whole blocks with the state held in locals, so that it stays in registers: a long
    // text is hashed at each edit.
    std::uint64_t v[4] = {v_[0], v_[1], v_[2], v_[3]};
    const std::size_t first = pos;
    // With 5 bytes hashed before and a piece of 20, 3 complete the old block, so `whole` is 3 + 17
    // / 8 * 8 = 19 and one byte is left for the tail.
    const std::size_t whole = pos + (bytes.size() - pos) / 8 * 8;
    if (rounds_.compression == 1) {
        for (; pos < whole; pos += 8) {
            const std::uint64_t block = load_little_endian(bytes.data() + pos);
            v[3] ^= block;
            round(v);
            v[0] ^= block;
        }
    } else {
        for (; pos < whole; pos += 8) {
            const std::uint64_t block = load_little_endian(bytes.data() + pos);
            v[3] ^= block;
            for (int i = 0; i < rounds_.compression; ++i) round(v);
            v[0] ^= block;
        }
    }
    // A multiple of 8, so any left-over bytes start at the lowest byte of the empty tail.
    length_ += whole - first;
    for (int i = 0; i < 4; ++i) v_[i] = v[i];
    for (; pos < bytes.size(); ++pos, ++length_) {
        tail_ |= std::uint64_t{static_cast<unsigned char>(bytes[pos])} << (8 * (length_ % 8));
    }
}

std::uint64_t SipHasher::finish() const {
    std::uint64_t v[4] = {v_[0], v_[1], v_[2], v_[3]};
    // The tail fills at most 7 bytes, which leaves the top one free for the length modulo 256:
    // after 25 bytes it holds 25.
    const std::uint64_t last = tail_ | (std::uint64_t{length_ & 0xff} << 56);
    v[3] ^= last;
    for (int i = 0; i < rounds_.compression; ++i) round(v);
    v[0] ^= last;
    v[2] ^= 0xff;
    for (int i = 0; i < rounds_.finalization; ++i) round(v);
    return v[0] ^ v[1] ^ v[2] ^ v[3];
}

std::uint64_t siphash(std::string_view bytes, std::uint64_t key0, std::uint64_t key1,
                      SipRounds rounds) {
    SipHasher hasher(key0, key1, rounds);
    hasher.write(bytes);
    return hasher.finish();
}

}  // namespace platform
