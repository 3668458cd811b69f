/*
 * Lays out a job by splitting it into paragraphs, looking each one up by a 64-bit hash and laying
 * out only those that miss. The addresses of the resulting paragraphs then form the key of a
 * second lookup, for whole texts. Paragraph entries sit in `entries_`, and `table_` is an
 * open-addressing index over them. Text and paragraphs stored between two calls of `end_frame`
 * share one block, kept alive by the entries that point into it. Both lookups stamp what they use
 * with `frame_`, and `end_frame` sweeps out entries with another stamp, so it must run after the
 * frame's last `layout`.
 */
#include "gui/text_cache.h"

#include <bit>
#include <cstring>

namespace gui {

namespace {

// [SECTION] Hashing jobs

// A fast 64-bit hash, four words at a time; equal keys are still compared in full before a reuse.
class Hasher {
public:
    // The tail round runs even when no bytes are left, so the length always enters the hash: "a"
    // and "a" followed by a zero byte pad to the same tail and differ only by it. For 40 bytes,
    // one full round takes 32, the other 8 land in `tail[0]`, and 40 is mixed into `tail[3]`.
    void bytes(std::string_view data) {
        const char* p = data.data();
        std::size_t n = data.size();
        for (; n >= 32; p += 32, n -= 32) {
            mix(word_at(p), word_at(p + 8), word_at(p + 16), word_at(p + 24));
        }
        std::uint64_t tail[4] = {0, 0, 0, 0};
        std::memcpy(tail, p, n);
        mix(tail[0], tail[1], tail[2], tail[3] ^ (static_cast<std::uint64_t>(data.size()) << 40));
    }
    void numbers(std::uint64_t w0, std::uint64_t w1, std::uint64_t w2 = 0, std::uint64_t w3 = 0) {
        mix(w0, w1, w2, w3);
    }
    // Fields are packed two to a word: a section costs two mixing steps.
    void section(float leading_space, ByteRange range, const TextFormat& f) {
        // An absent line height or colour is hashed below as its default value, so bits 24 and 25
        // tell it from one that was set to that default. The font kind must fit in 8 bits, because
        // the italics flag starts at bit 8.
        const std::uint64_t flags = static_cast<std::uint64_t>(f.font.family.kind) |
                                    static_cast<std::uint64_t>(f.font.family.name_id) << 32 |
                                    static_cast<std::uint64_t>(f.italics) << 8 |
                                    static_cast<std::uint64_t>(f.valign) << 16 |
                                    static_cast<std::uint64_t>(f.color.has_value()) << 24 |
                                    static_cast<std::uint64_t>(f.line_height.has_value()) << 25;
        mix(range.start, range.end, bits(leading_space) | bits(f.font.size) << 32, flags);
        mix(bits(f.line_height.value_or(0.0f)) | bits(f.color.value_or(Color{})) << 32,
            bits(f.background) | bits(f.underline.color) << 32,
            bits(f.underline.width) | bits(f.strikethrough.width) << 32,
            bits(f.strikethrough.color) | bits(f.extra_letter_spacing) << 32);
    }
    void wrap(const TextWrapping& w) {
        // No character has the code 0xFFFFFFFF, as Unicode ends at 0x10FFFF, so it can stand for
        // "none".
        const std::uint64_t overflow = w.overflow_character.value_or(0xFFFFFFFF);
        mix(bits(w.max_width), overflow, w.max_rows, w.break_anywhere);
    }
    // The different rotations keep lanes with equal contents from cancelling out in the xor. The
    // last shift brings high bits down, which matters because `find` takes its first slot from the
    // low bits.
    std::uint64_t value() const {
        const std::uint64_t lanes = a_ ^ rotate(b_, 17) ^ rotate(c_, 31) ^ rotate(d_, 47);
        const std::uint64_t joined = lanes * 0xBF58476D1CE4E5B9ull;
        return joined ^ (joined >> 31);
    }

private:
    // Accepts 32-bit types only, since `bit_cast` does not compile for other sizes. The result is
    // widened to 64 bits so that callers can shift it by 32. Zero and minus zero hash differently,
    // which costs at most a needless layout.
    template <class T>
    static std::uint64_t bits(T value) {
        return std::bit_cast<std::uint32_t>(value);
    }
    static std::uint64_t word_at(const char* p) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        return word;
    }
    // `by` must be 1 to 63: with 0 the left shift would be by 64, which is undefined.
    static std::uint64_t rotate(std::uint64_t word, int by) {
        return word >> by | word << (64 - by);
    }
    // Four lanes, one word each, so that their multiplications do not wait on each other.
    static void step(std::uint64_t& lane, std::uint64_t word) {
        lane = (lane ^ word) * 0x9E3779B97F4A7C15ull;
        lane ^= lane >> 32;
    }
    void mix(std::uint64_t w0, std::uint64_t w1, std::uint64_t w2, std::uint64_t w3) {
        step(a_, w0);
        step(b_, w1);
        step(c_, w2);
        step(d_, w3);
    }
    // The lanes start from different values, so that the same word fed to two lanes leaves them
    // different.
    std::uint64_t a_ = 0x243F6A8885A308D3ull;
    std::uint64_t b_ = 0x13198A2E03707344ull;
    std::uint64_t c_ = 0xA4093822299F31D0ull;
    std::uint64_t d_ = 0x082EFA98EC4E6C89ull;
};

}  // namespace

// [SECTION] Cache

GalleyRef LayoutCache::layout(Fonts& fonts, LayoutJob job, float pixels_per_point) {
    auto shared = std::make_shared<const LayoutJob>(std::move(job));
    const Paragraphs paragraphs = split_paragraphs(*shared);
    PlacedParagraphs laid_out = place_paragraphs(
        *shared, paragraphs.list,
        [&](const ParagraphSource& source, std::size_t max_rows, bool more_text_after) {
            return paragraph(fonts, source, shared->wrap, max_rows, more_text_after,
                             pixels_per_point);
        });
    // This refers into `laid_out`, whose list is moved into the new galley further down, so it
    // must not be read after that.
    const std::vector<Galley::Placed>& placed = laid_out.placed;

    // Every paragraph was checked against the job, so equal paragraph lists mean an equal text.
    Hasher hasher;
    // Pads the last group of four with zeros: five paragraphs take two rounds, the second with one
    // address and three zeros.
    const auto address = [&](std::size_t at) {
        return at < placed.size() ? reinterpret_cast<std::uintptr_t>(placed[at].paragraph) : 0;
    };
    for (std::size_t i = 0; i < placed.size(); i += 4) {
        hasher.numbers(address(i), address(i + 1), address(i + 2), address(i + 3));
    }
    hasher.wrap(shared->wrap);
    // The hash only picks the bucket; the addresses are compared one by one below. The scale needs
    // no check here, because `paragraph` compares it and so gives other addresses for another
    // scale.
    std::vector<TextEntry>& texts = texts_[hasher.value()];
    for (TextEntry& entry : texts) {
        const auto& kept = entry.galley->paragraphs();
        const bool same = kept.size() == placed.size() &&
                          entry.galley->job().wrap == shared->wrap &&
                          std::equal(kept.begin(), kept.end(), placed.begin(),
                                     [](const Galley::Placed& a, const Galley::Placed& b) {
                                         return a.paragraph == b.paragraph;
                                     });
        if (same) {
            entry.frame = frame_;
            ++counts_.texts_reused;
            return entry.galley;
        }
    }
    auto galley = std::make_shared<const Galley>(std::move(shared), std::move(laid_out.placed),
                                                 std::move(laid_out.owners));
    texts.push_back({galley, frame_});
    return galley;
}

// Copies `text` into the block and returns a view of the copy. Adding a chunk moves only the
// pointers to the chunks, so earlier views stay good while the block lives. With 60,000 of 65,536
// bytes used, a text of 6,000 starts a new chunk; one longer than 64 KiB gets a chunk of its own
// size.
std::string_view LayoutCache::Block::keep(std::string_view text) {
    constexpr std::size_t chunk_size = 64 * 1024;
    if (text.empty()) return {};
    if (chunks.empty() || text.size() > capacity - used) {
        capacity = std::max(chunk_size, text.size());
        chunks.push_back(std::make_unique<char[]>(capacity));
        used = 0;
    }
    char* kept = chunks.back().get() + used;
    std::copy(text.begin(), text.end(), kept);
    used += text.size();
    return {kept, text.size()};
}

// The block pointer in the result points into `entries_`, so it must be used before that list
// changes.
OwnedParagraph LayoutCache::paragraph(Fonts& fonts, const ParagraphSource& source,
                                      const TextWrapping& wrap, std::size_t max_rows,
                                      bool more_text_after, float pixels_per_point) {
    // The text is compared in full; the formats, which the program makes from a few styles,
    // are known by their hash alone, so a reuse never has to reach into the laid-out paragraph.
    Hasher hasher;
    hasher.bytes(source.text);
    for (std::size_t i = 0; i < source.section_count(); ++i) {
        hasher.section(source.leading_space(i), source.range(i), source.format(i));
    }
    hasher.wrap(wrap);
    hasher.numbers(max_rows, std::bit_cast<std::uint32_t>(pixels_per_point));
    const std::uint64_t hash = hasher.value();

    // A text mostly repeats the order of the entries, so the one after the last hit is tried
    // before the table. Its hash is checked, so a wrong guess costs only the search.
    std::size_t found =
        hint_ < entries_.size() && entries_[hint_].hash == hash ? hint_ : find(hash);
    if (found < entries_.size()) {
        ParagraphEntry& entry = entries_[found];
        if (entry.text == source.text && entry.max_rows == max_rows &&
            entry.more_text_after == more_text_after &&
            entry.pixels_per_point == pixels_per_point && entry.wrap == wrap) {
            entry.frame = frame_;
            hint_ = found + 1;
            // After a hit on entry 10 the hint is 11, and the text of entry 19 is fetched.
            prefetch(hint_ + 8);
            ++counts_.paragraphs_reused;
            return {entry.paragraph, &entry.block};
        }
    }
    // Made at the first miss, so a frame that only reuses paragraphs allocates no block.
    if (!block_) block_ = std::make_shared<Block>();
    const Paragraph& laid_out = block_->paragraphs.keep(
        layout_paragraph(fonts, source, wrap, max_rows, more_text_after, pixels_per_point));
    // The text must be the block's copy, since the entry does not keep the job alive. Holding
    // `block_` keeps both that copy and the laid-out paragraph valid.
    ParagraphEntry entry{hash,
                         block_->keep(source.text),
                         wrap,
                         max_rows,
                         more_text_after,
                         pixels_per_point,
                         &laid_out,
                         block_,
                         frame_};
    // An entry with the same hash but other contents is overwritten in place. Hashes therefore
    // stay unique in `entries_`, and the table slot, which depends on the hash alone, remains
    // right.
    if (found < entries_.size()) {
        entries_[found] = std::move(entry);
    } else {
        entries_.push_back(std::move(entry));
        index(entries_.size() - 1);
        found = entries_.size() - 1;
    }
    ++counts_.paragraphs_laid_out;
    return {entries_[found].paragraph, &entries_[found].block};
}

// Entries are used in order, but blocks of different frames lie apart: asking for the texts a
// few entries ahead hides the memory latency that dominates reuse.
void LayoutCache::prefetch(std::size_t entry) const {
    if (entry >= entries_.size()) return;
    __builtin_prefetch(entries_[entry].text.data());
}

// Probes slot by slot from the hash's low bits: with 64 slots, hash 0x12345 starts at slot 5. A
// slot holds the entry's position plus one, and 0 means empty. The loop ends because `index` keeps
// at least half of the slots empty. A miss returns `entries_.size()`.
std::size_t LayoutCache::find(std::uint64_t hash) const {
    if (table_.empty()) return entries_.size();
    const std::size_t mask = table_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        if (table_[slot] == 0) return entries_.size();
        if (entries_[table_[slot] - 1].hash == hash) return table_[slot] - 1;
    }
}

// The entry must already be in `entries_`, as a rebuild indexes the whole list. With 64 slots the
// 31st entry still fits (32 * 2 = 64), while the 32nd gives 66 and rebuilds to 128. An empty table
// also goes this way, so the mask is never taken from size 0.
void LayoutCache::index(std::size_t entry) {
    if ((entries_.size() + 1) * 2 > table_.size()) {
        rebuild_table();
        return;
    }
    const std::size_t mask = table_.size() - 1;
    std::size_t slot = entries_[entry].hash & mask;
    while (table_[slot] != 0) slot = (slot + 1) & mask;
    table_[slot] = static_cast<std::uint32_t>(entry + 1);
}

void LayoutCache::rebuild_table() {
    // The size stays a power of two, which the masks rely on, and at least four times the entry
    // count: 17 entries need 68, so 128.
    std::size_t size = 64;
    while (size < entries_.size() * 4) size *= 2;
    table_.assign(size, 0);
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::size_t slot = entries_[i].hash & mask;
        while (table_[slot] != 0) slot = (slot + 1) & mask;
        table_[slot] = static_cast<std::uint32_t>(i + 1);
    }
}

// The table must go together with the entries, because its slots are positions in that list.
void LayoutCache::clear() {
    texts_.clear();
    entries_.clear();
    table_.clear();
    hint_ = 0;
    block_.reset();
}

void LayoutCache::end_frame() {
    auto stale = [&](const auto& entry) { return entry.frame != frame_; };
    for (auto it = texts_.begin(); it != texts_.end();) {
        std::erase_if(it->second, stale);
        it = it->second.empty() ? texts_.erase(it) : std::next(it);
    }
    const std::size_t before = entries_.size();
    std::erase_if(entries_, stale);
    // Erasing shifts the entries behind it, so the positions in the table no longer hold; when
    // nothing was dropped they still do.
    if (entries_.size() != before) rebuild_table();
    hint_ = 0;
    // Later paragraphs go into a new block, so this one can be freed once its last holder is gone.
    block_.reset();
    // Comes after both sweeps, which compare against the frame that is ending.
    ++frame_;
}

}  // namespace gui
