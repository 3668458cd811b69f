// SipHash, keyed 64-bit hashing of byte strings, with its round counts as parameters
// (SipHash-2-4 is the reference form; 1-3 is the faster variant).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

struct SipRounds {
    int compression = 2;   // rounds per 8-byte block
    int finalization = 4;  // rounds at the end
};

// Fed in pieces, it gives the hash of their concatenation.
class SipHasher {
public:
    SipHasher(std::uint64_t key0, std::uint64_t key1, SipRounds rounds = {});
    void write(std::string_view bytes);
    std::uint64_t finish() const;

private:
    void compress(std::uint64_t block);
    static void round(std::uint64_t (&v)[4]);

    std::uint64_t v_[4];
    SipRounds rounds_;
    std::uint64_t tail_ = 0;  // the bytes of an unfinished block, little-endian
    std::size_t length_ = 0;  // bytes written so far
};

std::uint64_t siphash(std::string_view bytes, std::uint64_t key0, std::uint64_t key1,
                      SipRounds rounds = {});

}  // namespace platform
