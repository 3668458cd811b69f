#include "gui/text/text_cache.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <limits>
#include <span>
#include <unordered_map>

#include "platform/affixes.h"

// Index
// [SECTION] Hashing jobs
// [SECTION] Comparing with a recent text
// [SECTION] Cache

namespace gui {

namespace {

// [SECTION] Hashing jobs

// A fast 64-bit hash, four words at a time; equal keys are still compared in full before a reuse.
class Hasher {
public:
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
        if (f.room) mix(bits(*f.room), range.start, range.end, 0x726F6F6D);
    }
    void wrap(const TextWrapping& w) {
        const std::uint64_t overflow = w.overflow_character.value_or(0xFFFFFFFF);
        mix(bits(w.max_width), overflow, w.max_rows, w.break_anywhere);
    }
    std::uint64_t value() const {
        const std::uint64_t lanes = a_ ^ rotate(b_, 17) ^ rotate(c_, 31) ^ rotate(d_, 47);
        const std::uint64_t joined = lanes * 0xBF58476D1CE4E5B9ull;
        return joined ^ (joined >> 31);
    }

private:
    template <class T>
    static std::uint64_t bits(T value) {
        return std::bit_cast<std::uint32_t>(value);
    }
    static std::uint64_t word_at(const char* p) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        return word;
    }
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
    std::uint64_t a_ = 0x243F6A8885A308D3ull;
    std::uint64_t b_ = 0x13198A2E03707344ull;
    std::uint64_t c_ = 0xA4093822299F31D0ull;
    std::uint64_t d_ = 0x082EFA98EC4E6C89ull;
};

}  // namespace

// [SECTION] Comparing with a recent text

namespace {

// Texts shorter than this are laid out through their paragraphs alone.
constexpr std::size_t LONG_TEXT_BYTES = 8 * 1024;
// Long texts remembered: a few windows or tabs showing notes at once.
constexpr std::size_t RECENT_TEXTS = 4;

// Equal but for byte ranges that lie `shift` bytes further on (modulo the word size, so that a
// shrunk text shifts back).
bool same_section(const LayoutSection& now, const LayoutSection& before, std::size_t shift) {
    return now.byte_range.start == before.byte_range.start + shift &&
           now.byte_range.end == before.byte_range.end + shift &&
           now.leading_space == before.leading_space && now.format == before.format;
}

// How many sections both lists begin with alike. Blocks of sections copied from the same ones
// are equal byte for byte, padding included, and are passed over as fast as memory is read; a
// block that differs is looked at section by section.
std::size_t sections_alike_at_start(std::span<const LayoutSection> now,
                                    std::span<const LayoutSection> before) {
    constexpr std::size_t BLOCK = 32;
    const std::size_t both = std::min(now.size(), before.size());
    std::size_t at = 0;
    while (at < both) {
        const std::size_t count = std::min(BLOCK, both - at);
        if (std::memcmp(&now[at], &before[at], count * sizeof(LayoutSection)) != 0) {
            for (std::size_t i = at; i < at + count; ++i) {
                if (!same_section(now[i], before[i], 0)) return i;
            }
        }
        at += count;
    }
    return both;
}

// How many sections both lists end with alike, those of `now` lying `shift` bytes further on. A
// block of old sections is moved by `shift` in a copy, which then compares byte for byte as the
// sections at the start do.
std::size_t sections_alike_at_end(std::span<const LayoutSection> now,
                                  std::span<const LayoutSection> before, std::size_t shift) {
    constexpr std::size_t BLOCK = 32;
    const std::size_t both = std::min(now.size(), before.size());
    std::array<LayoutSection, BLOCK> moved;
    std::size_t alike = 0;
    while (alike < both) {
        const std::size_t count = std::min(BLOCK, both - alike);
        const LayoutSection* a = now.data() + now.size() - alike - count;
        const LayoutSection* b = before.data() + before.size() - alike - count;
        std::memcpy(moved.data(), b, count * sizeof(LayoutSection));
        for (std::size_t i = 0; i < count; ++i) {
            moved[i].byte_range.start += shift;
            moved[i].byte_range.end += shift;
        }
        if (std::memcmp(a, moved.data(), count * sizeof(LayoutSection)) != 0) {
            for (std::size_t i = count; i-- > 0;) {
                if (!same_section(a[i], b[i], shift)) return alike + (count - 1 - i);
            }
        }
        alike += count;
    }
    return both;
}

bool long_text(const LayoutJob& job) {
    return job.text.size() >= LONG_TEXT_BYTES &&
           job.wrap.max_rows == std::numeric_limits<std::size_t>::max();
}

}  // namespace

// [SECTION] Cache

GalleyRef LayoutCache::layout(Fonts& fonts, LayoutJob job, float pixels_per_point) {
    std::shared_ptr<const LayoutJob> shared = share(std::move(job));
    if (long_text(*shared)) {
        if (GalleyRef galley = lay_out_around_change(fonts, shared, pixels_per_point)) {
            keep_text(galley);
            remember(galley, pixels_per_point);
            return galley;
        }
    }
    return lay_out_through_paragraphs(fonts, std::move(shared), pixels_per_point);
}

GalleyRef LayoutCache::layout(Fonts& fonts, LayoutJob job, float pixels_per_point,
                              const JobChange& change) {
    if (!change.base || change.base->pieced() || !long_text(job) ||
        change.base->wrap() != job.wrap || !is_recent(change.base, pixels_per_point)) {
        return layout(fonts, std::move(job), pixels_per_point);
    }
    std::shared_ptr<const LayoutJob> shared = share(std::move(job));
    const LayoutJob& old = change.base->job();
    const std::size_t both_bytes = std::min(shared->text.size(), old.text.size());
    const std::size_t both_sections = std::min(shared->sections.size(), old.sections.size());
    const JobChange alike{.same_start = std::min(change.same_start, both_bytes),
                          .same_end = std::min(change.same_end, both_bytes),
                          .first_sections = std::min(change.first_sections, both_sections),
                          .last_sections = std::min(change.last_sections, both_sections)};
    assert(alike.first_sections <= sections_alike_at_start(shared->sections, old.sections));
    assert(alike.last_sections <= sections_alike_at_end(shared->sections, old.sections,
                                                        shared->text.size() - old.text.size()));
    GalleyRef galley = lay_out_around_change(fonts, shared, pixels_per_point, change.base, alike);
    if (!galley) return lay_out_through_paragraphs(fonts, std::move(shared), pixels_per_point);
    ++counts_.changes_told;
    if (galley != change.base) forget_text(change.base);
    keep_text(galley);
    remember(galley, pixels_per_point);
    return galley;
}

GalleyRef LayoutCache::layout(Fonts& fonts, std::shared_ptr<const PiecedJob> job,
                              float pixels_per_point, const std::optional<PieceChange>& change) {
    const std::size_t count = job->pieces.size();
    const Galley* base = change ? change->base.get() : nullptr;
    const bool told = base && base->pieced() && base->wrap() == job->wrap &&
                      is_recent(change->base, pixels_per_point) &&
                      change->first + change->removed <= base->pieces().size() &&
                      change->first + change->added <= count &&
                      base->pieces().size() - change->removed + change->added == count;
    const std::size_t first = told ? change->first : 0;
    const std::size_t added = told ? change->added : count;
    const std::size_t removed = told ? change->removed : 0;
    // Among the pieces replaced, those that are the base's own (the same sections) keep their
    // runs; the stretches between them are laid out against the base's stretches between.
    std::vector<std::shared_ptr<const Galley::PlacedRun>> runs(count);
    std::unordered_map<const void*, std::size_t> base_of;
    for (std::size_t j = first; j < first + removed; ++j) {
        base_of.emplace(base->pieced()->pieces[j].sections.get(), j);
    }
    const auto anchor = [&](std::size_t i, std::size_t j) -> std::optional<std::size_t> {
        const auto found = base_of.find(job->pieces[i].sections.get());
        if (found == base_of.end() || found->second < j ||
            base->pieced()->pieces[found->second].size != job->pieces[i].size) {
            return std::nullopt;
        }
        return found->second;
    };
    for (std::size_t i = first, j = first; i < first + added;) {
        std::size_t i_end = i;
        std::optional<std::size_t> j_end;
        while (i_end < first + added && !(j_end = anchor(i_end, j))) ++i_end;
        const std::size_t base_end = j_end.value_or(first + removed);
        if (i_end > i) {
            const auto laid = lay_out_pieces(fonts, *job, i, i_end - i, pixels_per_point,
                                             told ? base : nullptr, j, base_end - j);
            std::copy(laid.begin(), laid.end(), runs.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (!j_end) break;
        runs[i_end] = base->pieces()[*j_end].run;
        i = i_end + 1;
        j = *j_end + 1;
    }
    std::vector<Galley::Piece> pieces;
    pieces.reserve(count);
    Galley::Piece at;
    for (std::size_t i = 0; i < count; ++i) {
        const bool kept = i < first || i >= first + added;
        at.run = kept ? base->pieces()[i < first ? i : i - added + removed].run : runs[i];
        at.byte_start = job->pieces[i].start;
        pieces.push_back(at);
        at.y += at.run->height;
        at.char_start += at.run->chars;
        at.row_start += at.run->rows;
        at.first += at.run->placed.size();
    }
    auto galley = std::make_shared<const Galley>(std::move(job), std::move(pieces));
    if (told) {
        ++counts_.changes_told;
        ++counts_.texts_laid_out_around_a_change;
        if (change->base != galley) forget_text(change->base);
    }
    keep_text(galley);
    remember(galley, pixels_per_point);
    return galley;
}

std::vector<std::shared_ptr<const Galley::PlacedRun>> LayoutCache::lay_out_pieces(
    Fonts& fonts, const PiecedJob& job, std::size_t first, std::size_t count,
    float pixels_per_point, const Galley* base, std::size_t base_first, std::size_t base_count) {
    // The new paragraphs, piece by piece, and the base's over the pieces they replace.
    std::vector<Paragraphs> split;
    std::vector<const ParagraphSource*> now;
    split.reserve(count);
    for (std::size_t i = first; i < first + count; ++i) {
        const JobPiece& piece = job.pieces[i];
        split.push_back(split_piece(std::string_view(*job.text).substr(piece.start, piece.size),
                                    *piece.sections, i + 1 == job.pieces.size()));
        for (const ParagraphSource& source : split.back().list) now.push_back(&source);
    }
    struct Before {
        const Galley::Placed* placed;
        const Galley::Piece* piece;
        const std::shared_ptr<const void>* owner;
    };
    std::vector<Before> before;
    if (base) {
        for (std::size_t j = base_first; j < base_first + base_count; ++j) {
            const Galley::Piece& piece = base->pieces()[j];
            const Galley::PlacedRun& run = *piece.run;
            std::size_t owner = 0;
            for (std::size_t k = 0; k < run.placed.size(); ++k) {
                while (owner + 1 < run.owners.size() && run.owners[owner + 1].first <= k) ++owner;
                before.push_back({&run.placed[k], &piece, &run.owners[owner].owner});
            }
        }
    }
    const auto alike = [&](const ParagraphSource& source, const Before& was) {
        const Paragraph& paragraph = *was.placed->paragraph;
        const std::size_t at = was.piece->byte_start + was.placed->byte_start;
        if (paragraph.elided || at + source.text.size() > base->text().size() ||
            source.text != base->text().substr(at, source.text.size()) ||
            paragraph.sections.size() != source.section_count()) {
            return false;
        }
        for (std::size_t i = 0; i < source.section_count(); ++i) {
            if (!(paragraph.sections[i] == source.section(i))) return false;
        }
        return true;
    };
    std::size_t head = 0;
    while (head < now.size() && head < before.size() && alike(*now[head], before[head])) ++head;
    std::size_t tail = 0;
    while (tail < now.size() - head && tail < before.size() - head &&
           alike(*now[now.size() - 1 - tail], before[before.size() - 1 - tail])) {
        ++tail;
    }

    std::vector<std::shared_ptr<const Galley::PlacedRun>> runs;
    runs.reserve(count);
    std::size_t next = 0;  // in `now`
    for (const Paragraphs& paragraphs : split) {
        auto run = std::make_shared<Galley::PlacedRun>();
        run->placed.reserve(paragraphs.list.size());
        for (const ParagraphSource& source : paragraphs.list) {
            OwnedParagraph laid;
            if (next < head) {
                laid = {before[next].placed->paragraph, before[next].owner};
            } else if (next >= now.size() - tail) {
                const Before& was = before[before.size() - (now.size() - next)];
                laid = {was.placed->paragraph, was.owner};
            } else {
                laid =
                    paragraph(fonts, source, job.wrap, job.wrap.max_rows, false, pixels_per_point);
            }
            if (run->owners.empty() || run->owners.back().owner != *laid.owner) {
                run->owners.push_back({*laid.owner, run->placed.size()});
            }
            const Paragraph& paragraph = *laid.paragraph;
            run->placed.push_back({&paragraph, run->height, run->chars, run->rows, source.start});
            run->height += paragraph.height;
            run->width = std::max(run->width, paragraph.width);
            run->chars += paragraph.char_count;
            run->rows += paragraph.rows.size();
            ++next;
        }
        runs.push_back(std::move(run));
    }
    counts_.paragraphs_kept_around_a_change += head + tail;
    return runs;
}

bool LayoutCache::is_recent(const GalleyRef& galley, float pixels_per_point) const {
    return std::any_of(recent_.begin(), recent_.end(), [&](const Recent& r) {
        return r.pixels_per_point == pixels_per_point && r.galley.lock() == galley;
    });
}

GalleyRef LayoutCache::layout_text(Fonts& fonts, std::string_view text, const TextFormat& format,
                                   const TextWrapping& wrap, float pixels_per_point) {
    if (text.size() >= LONG_TEXT_BYTES) {
        LayoutJob job = LayoutJob::single_section(std::string(text), format);
        job.wrap = wrap;
        return layout(fonts, std::move(job), pixels_per_point);
    }
    Hasher hasher;
    hasher.bytes(text);
    hasher.section(0.0f, {0, text.size()}, format);
    hasher.wrap(wrap);
    hasher.numbers(std::bit_cast<std::uint32_t>(pixels_per_point), 0);
    const std::uint64_t hash = hasher.value();
    if (GalleyRef kept = find_single_text(hash, text, format, wrap, pixels_per_point)) return kept;

    LayoutJob job = LayoutJob::single_section(std::string(text), format);
    job.wrap = wrap;
    SingleText single{.pixels_per_point = pixels_per_point, .frame = frame_};
    hashes_out_ = &single.paragraph_hashes;
    single.galley = lay_out_through_paragraphs(fonts, share(std::move(job)), pixels_per_point);
    hashes_out_ = nullptr;
    GalleyRef galley = single.galley;
    single_texts_.insert_or_assign(hash, std::move(single));
    return galley;
}

// A text found here is used in this frame as `layout` would use it: the text and each of its
// paragraphs are kept for the next frame.
GalleyRef LayoutCache::find_single_text(std::uint64_t hash, std::string_view text,
                                        const TextFormat& format, const TextWrapping& wrap,
                                        float pixels_per_point) {
    const auto found = single_texts_.find(hash);
    if (found == single_texts_.end()) return nullptr;
    SingleText& single = found->second;
    const LayoutJob& job = single.galley->job();
    const bool same = single.pixels_per_point == pixels_per_point && job.text == text &&
                      job.wrap == wrap && job.sections.size() == 1 &&
                      job.sections[0] == LayoutSection{0.0f, {0, text.size()}, format};
    if (!same) return nullptr;
    single.frame = frame_;
    keep_text(single.galley);
    const auto& placed = single.galley->paragraphs();
    for (std::size_t i = 0; i < single.paragraph_hashes.size() && i < placed.size(); ++i) {
        const std::size_t entry = find(single.paragraph_hashes[i]);
        if (entry < entries_.size() && entries_[entry].paragraph == placed[i].paragraph) {
            entries_[entry].frame = frame_;
        }
    }
    ++counts_.texts_reused;
    counts_.paragraphs_reused += single.paragraph_hashes.size();
    return single.galley;
}

GalleyRef LayoutCache::lay_out_through_paragraphs(Fonts& fonts,
                                                  std::shared_ptr<const LayoutJob> shared,
                                                  float pixels_per_point) {
    const Paragraphs paragraphs = split_paragraphs(*shared);
    // Only a text cut over its job's own sections can be compared with later jobs section by
    // section.
    const bool comparable = long_text(*shared) && paragraphs.covering.empty();
    PlacedParagraphs laid_out = place_paragraphs(
        *shared, paragraphs.list,
        [&](const ParagraphSource& source, std::size_t max_rows, bool more_text_after) {
            return paragraph(fonts, source, shared->wrap, max_rows, more_text_after,
                             pixels_per_point);
        });
    const std::vector<Galley::Placed>& placed = laid_out.placed;

    std::vector<TextEntry>& texts = texts_[text_key(placed, shared->wrap)];
    for (TextEntry& entry : texts) {
        const auto& kept = entry.galley->paragraphs();
        const bool same = kept.size() == placed.size() && entry.galley->wrap() == shared->wrap &&
                          std::equal(kept.begin(), kept.end(), placed.begin(),
                                     [](const Galley::Placed& a, const Galley::Placed& b) {
                                         return a.paragraph == b.paragraph;
                                     });
        if (same) {
            entry.frame = frame_;
            ++counts_.texts_reused;
            if (comparable) remember(entry.galley, pixels_per_point);
            return entry.galley;
        }
    }
    auto galley = std::make_shared<const Galley>(std::move(shared), std::move(laid_out.placed),
                                                 std::move(laid_out.owners));
    texts.push_back({galley, frame_});
    if (comparable) remember(galley, pixels_per_point);
    return galley;
}

// Every paragraph was checked against its job, so equal paragraph lists mean an equal text.
std::uint64_t LayoutCache::text_key(const std::vector<Galley::Placed>& placed,
                                    const TextWrapping& wrap) {
    Hasher hasher;
    const auto address = [&](std::size_t at) {
        return at < placed.size() ? reinterpret_cast<std::uintptr_t>(placed[at].paragraph) : 0;
    };
    for (std::size_t i = 0; i < placed.size(); i += 4) {
        hasher.numbers(address(i), address(i + 1), address(i + 2), address(i + 3));
    }
    hasher.wrap(wrap);
    return hasher.value();
}

// A text made or met outside the lookup of `lay_out_through_paragraphs` is kept as used in this
// frame all the same, so that it outlives the frame as every laid-out text does.
void LayoutCache::keep_text(const GalleyRef& galley) {
    std::vector<TextEntry>& texts = texts_[key_of(*galley)];
    for (TextEntry& entry : texts) {
        if (entry.galley == galley) {
            entry.frame = frame_;
            return;
        }
    }
    texts.push_back({galley, frame_});
}

void LayoutCache::forget_text(const GalleyRef& galley) {
    const auto found = texts_.find(key_of(*galley));
    if (found == texts_.end()) return;
    std::erase_if(found->second, [&](const TextEntry& entry) { return entry.galley == galley; });
    if (found->second.empty()) texts_.erase(found);
}

std::uint64_t LayoutCache::key_of(const Galley& galley) {
    if (!galley.pieced()) return text_key(galley.paragraphs(), galley.wrap());
    // A text laid out from pieces is known by its runs.
    Hasher hasher;
    const std::vector<Galley::Piece>& pieces = galley.pieces();
    const auto run = [&](std::size_t at) {
        return at < pieces.size() ? reinterpret_cast<std::uintptr_t>(pieces[at].run.get()) : 0;
    };
    for (std::size_t i = 0; i < pieces.size(); i += 4) {
        hasher.numbers(run(i), run(i + 1), run(i + 2), run(i + 3));
    }
    hasher.wrap(galley.wrap());
    hasher.numbers(1, 0);
    return hasher.value();
}

GalleyRef LayoutCache::lay_out_around_change(Fonts& fonts,
                                             const std::shared_ptr<const LayoutJob>& job,
                                             float pixels_per_point) {
    // The newest text first: usually the one this job is the next version of.
    for (auto it = recent_.rbegin(); it != recent_.rend(); ++it) {
        const GalleyRef base = it->galley.lock();
        // A text laid out from pieces is a base only for the pieced job told to differ from it.
        if (!base || base->pieced() || it->pixels_per_point != pixels_per_point ||
            base->wrap() != job->wrap) {
            continue;
        }
        const std::string_view now = job->text, before = base->text();
        const std::size_t same_start = platform::common_prefix(now, before);
        const std::size_t same_end =
            platform::common_suffix(now, before, std::min(now.size(), before.size()));
        if (std::max(same_start, same_end) < now.size() / 4 &&
            same_start + same_end < now.size() / 2) {
            continue;
        }
        const std::span<const LayoutSection> sections = job->sections;
        const std::span<const LayoutSection> old_sections = base->job().sections;
        const std::size_t first_sections = sections_alike_at_start(sections, old_sections);
        // The very same job, whose text is `base` again, needs no look at its end.
        const bool unchanged = same_start == now.size() && now.size() == before.size() &&
                               first_sections == sections.size() &&
                               sections.size() == old_sections.size();
        const std::size_t last_sections =
            unchanged ? 0
                      : sections_alike_at_end(sections, old_sections, now.size() - before.size());
        GalleyRef galley = lay_out_around_change(fonts, job, pixels_per_point, base,
                                                 {.same_start = same_start,
                                                  .same_end = same_end,
                                                  .first_sections = first_sections,
                                                  .last_sections = last_sections});
        // The new version takes the old one's place in the cache: whoever still shows the old
        // one keeps it alive, and a caller that keeps neither finds the new one next frame.
        if (galley && galley != base) forget_text(base);
        return galley;
    }
    return nullptr;
}

// The paragraphs of `base` that lie wholly in the bytes and sections both jobs begin with stay
// where they are; those that lie wholly in the bytes and sections both end with (moved by the
// change in length) move down or up; the paragraphs between are laid out anew. Rows and positions
// come out exactly as laying the whole job out makes them: the paragraphs are the same, placed
// one under another by the same sums.
GalleyRef LayoutCache::lay_out_around_change(Fonts& fonts,
                                             const std::shared_ptr<const LayoutJob>& job,
                                             float pixels_per_point, const GalleyRef& base,
                                             const JobChange& alike) {
    const LayoutJob& old = base->job();
    const std::span<const LayoutSection> now = job->sections, before = old.sections;
    if (now.empty()) return nullptr;
    const std::size_t size = job->text.size();
    const std::size_t shift = size - old.text.size();  // modulo the word size
    const std::size_t same_start = alike.same_start, same_end = alike.same_end;
    const std::size_t first_sections = alike.first_sections, last_sections = alike.last_sections;
    if (same_start == size && size == old.text.size() && first_sections == now.size() &&
        now.size() == before.size()) {
        ++counts_.texts_reused;
        return base;
    }
    // Sections alike at either end follow each other as the old job's did; those between must
    // join them edge to edge.
    const std::size_t last_alike_from = now.size() - last_sections;
    std::size_t expected = first_sections == 0 ? 0 : now[first_sections - 1].byte_range.end;
    for (std::size_t i = first_sections; i <= std::min(last_alike_from, now.size() - 1); ++i) {
        if (now[i].byte_range.start != expected || now[i].byte_range.end < expected) return nullptr;
        expected = now[i].byte_range.end;
    }
    if (last_sections == 0 && now.back().byte_range.end != size) return nullptr;

    // Kept at the start: the paragraphs that end, with their line feed, before the first
    // difference of bytes or sections; that is all but the last one starting at or before it.
    const std::vector<Galley::Placed>& placed = base->paragraphs();
    const std::size_t sections_alike_until =
        first_sections == 0 ? 0 : now[first_sections - 1].byte_range.end;
    const std::size_t kept_until = std::min(same_start, sections_alike_until);
    const std::size_t head = std::upper_bound(placed.begin(), placed.end(), kept_until,
                                              [](std::size_t byte, const Galley::Placed& p) {
                                                  return byte < p.byte_start;
                                              }) -
                             placed.begin() - 1;
    const std::size_t changed_from = placed[head].byte_start;
    // Kept at the end: the paragraphs after those, starting after a line feed both texts end
    // with and in sections alike at the end.
    std::size_t tail = placed.size();
    if (last_sections > 0 && same_end > 0) {
        const std::size_t from =
            std::max({size - same_end + 1, changed_from, now[last_alike_from].byte_range.start});
        tail = std::lower_bound(
                   placed.begin() + head, placed.end(), from - shift,
                   [](const Galley::Placed& p, std::size_t byte) { return p.byte_start < byte; }) -
               placed.begin();
    }
    // The empty paragraph after a final line feed comes with the stretch cut up to the end.
    if (tail < placed.size() && placed[tail].byte_start + shift == size) tail = placed.size();
    const std::size_t changed_to = tail < placed.size() ? placed[tail].byte_start + shift : size;

    const std::size_t first_section =
        std::partition_point(
            now.begin(), now.begin() + first_sections,
            [&](const LayoutSection& s) { return s.byte_range.end <= changed_from; }) -
        now.begin();
    std::vector<ParagraphSource> changed;
    if (!split_paragraphs_between(*job, changed_from, changed_to, first_section, changed)) {
        return nullptr;
    }
    auto laid_out = std::make_shared<std::vector<Paragraph>>();
    laid_out->reserve(changed.size());
    for (const ParagraphSource& source : changed) {
        laid_out->push_back(layout_paragraph(fonts, source, job->wrap, job->wrap.max_rows, false,
                                             pixels_per_point));
    }

    std::vector<Galley::Placed> now_placed;
    now_placed.reserve(head + changed.size() + placed.size() - tail);
    now_placed.assign(placed.begin(), placed.begin() + head);
    float y = 0.0f;
    std::size_t chars = 0, rows = 0;
    if (head > 0) {
        const Galley::Placed& last = placed[head - 1];
        y = last.y + last.paragraph->height;
        chars = last.char_start + last.paragraph->char_count;
        rows = last.row_start + last.paragraph->rows.size();
    }
    auto place = [&](const Paragraph& paragraph, std::size_t byte_start) {
        now_placed.push_back({&paragraph, y, chars, rows, byte_start});
        y += paragraph.height;
        chars += paragraph.char_count;
        rows += paragraph.rows.size();
    };
    for (std::size_t i = 0; i < changed.size(); ++i) place((*laid_out)[i], changed[i].start);
    for (std::size_t i = tail; i < placed.size(); ++i) {
        place(*placed[i].paragraph, placed[i].byte_start + shift);
    }

    const std::vector<ParagraphOwner>& owners = base->owners();
    std::vector<ParagraphOwner> now_owners;
    std::size_t owner = 0;
    for (; owner < owners.size() && owners[owner].first < head; ++owner) {
        now_owners.push_back(owners[owner]);
    }
    if (!changed.empty()) now_owners.push_back({laid_out, head});
    if (tail < placed.size()) {
        owner = std::max<std::size_t>(owner, 1) - 1;
        while (owner + 1 < owners.size() && owners[owner + 1].first <= tail) ++owner;
        const std::size_t moved_to = head + changed.size();
        for (; owner < owners.size(); ++owner) {
            now_owners.push_back(
                {owners[owner].owner, std::max(owners[owner].first, tail) - tail + moved_to});
        }
    }

    ++counts_.texts_laid_out_around_a_change;
    counts_.paragraphs_kept_around_a_change += head + placed.size() - tail;
    counts_.paragraphs_laid_out += changed.size();
    return std::make_shared<const Galley>(job, std::move(now_placed), std::move(now_owners));
}

// A long job gives its room back to the cache when the last laid-out text made from it goes.
std::shared_ptr<const LayoutJob> LayoutCache::share(LayoutJob job) {
    if (job.text.size() < LONG_TEXT_BYTES) return std::make_shared<const LayoutJob>(std::move(job));
    auto give_back = [spare = std::weak_ptr(spare_)](const LayoutJob* done) {
        // Made by the `new` below: not a const object.
        std::unique_ptr<LayoutJob> owned(const_cast<LayoutJob*>(done));
        const std::shared_ptr<SpareJob> kept = spare.lock();
        if (!kept || kept->job) return;
        LayoutJob& room = kept->job.emplace();
        room.text = std::move(owned->text);
        room.sections = std::move(owned->sections);
        room.text.clear();
        room.sections.clear();
    };
    return std::shared_ptr<const LayoutJob>(new LayoutJob(std::move(job)), std::move(give_back));
}

LayoutJob LayoutCache::recycled_job() {
    LayoutJob job = spare_->job ? std::move(*spare_->job) : LayoutJob{};
    spare_->job.reset();
    return job;
}

void LayoutCache::remember(const GalleyRef& galley, float pixels_per_point) {
    std::erase_if(recent_, [&](const Recent& r) {
        const GalleyRef kept = r.galley.lock();
        return !kept || kept == galley;
    });
    if (recent_.size() == RECENT_TEXTS) recent_.erase(recent_.begin());
    recent_.push_back({galley, pixels_per_point});
}

std::string_view LayoutCache::Block::keep(std::string_view text) {
    constexpr std::size_t CHUNK_SIZE = 64 * 1024;
    if (text.empty()) return {};
    if (chunks.empty() || text.size() > capacity - used) {
        capacity = std::max(CHUNK_SIZE, text.size());
        chunks.push_back(std::make_unique<char[]>(capacity));
        used = 0;
    }
    char* kept = chunks.back().get() + used;
    std::copy(text.begin(), text.end(), kept);
    used += text.size();
    return {kept, text.size()};
}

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
    if (hashes_out_) hashes_out_->push_back(hash);

    std::size_t found =
        hint_ < entries_.size() && entries_[hint_].hash == hash ? hint_ : find(hash);
    if (found < entries_.size()) {
        ParagraphEntry& entry = entries_[found];
        if (entry.text == source.text && entry.max_rows == max_rows &&
            entry.more_text_after == more_text_after &&
            entry.pixels_per_point == pixels_per_point && entry.wrap == wrap) {
            entry.frame = frame_;
            hint_ = found + 1;
            prefetch(hint_ + 8);
            ++counts_.paragraphs_reused;
            return {entry.paragraph, &entry.block};
        }
    }
    if (!block_) block_ = std::make_shared<Block>();
    const Paragraph& laid_out = block_->paragraphs.keep(
        layout_paragraph(fonts, source, wrap, max_rows, more_text_after, pixels_per_point));
    ParagraphEntry entry{hash,
                         block_->keep(source.text),
                         wrap,
                         max_rows,
                         more_text_after,
                         pixels_per_point,
                         &laid_out,
                         block_,
                         frame_};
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

std::size_t LayoutCache::find(std::uint64_t hash) const {
    if (table_.empty()) return entries_.size();
    const std::size_t mask = table_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        if (table_[slot] == 0) return entries_.size();
        if (entries_[table_[slot] - 1].hash == hash) return table_[slot] - 1;
    }
}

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

void LayoutCache::clear() {
    single_texts_.clear();
    texts_.clear();
    recent_.clear();
    entries_.clear();
    table_.clear();
    hint_ = 0;
    block_.reset();
}

void LayoutCache::end_frame() {
    auto stale = [&](const auto& entry) { return entry.frame != frame_; };
    std::erase_if(single_texts_, [&](const auto& single) { return stale(single.second); });
    for (auto it = texts_.begin(); it != texts_.end();) {
        std::erase_if(it->second, stale);
        it = it->second.empty() ? texts_.erase(it) : std::next(it);
    }
    const std::size_t before = entries_.size();
    std::erase_if(entries_, stale);
    if (entries_.size() != before) rebuild_table();
    hint_ = 0;
    block_.reset();
    ++frame_;
}

}  // namespace gui
