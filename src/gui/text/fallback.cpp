/*
 * Finds an installed face for a character through fontconfig, with two caches in front of it.
 * `face_for` checks the answers kept per character and style, and on a miss calls `look_up`, which
 * tries the faces already found for that style before having fontconfig rank the installed ones.
 * One mutex guards both caches and the configuration, and `look_up` relies on its caller holding
 * it.
 */
#include "gui/text/fallback.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace gui {

namespace {

struct CharSetRelease {
    void operator()(FcCharSet* set) const { FcCharSetDestroy(set); }
};
struct PatternRelease {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetRelease {
    // This frees the patterns in the set too, so anything kept from them must be copied first.
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
using CharSet = std::unique_ptr<FcCharSet, CharSetRelease>;
using Pattern = std::unique_ptr<FcPattern, PatternRelease>;
using FontSet = std::unique_ptr<FcFontSet, FontSetRelease>;

// The character fills the low 32 bits and the style flags sit above: bold mono U+0041 gives
// 0x300000041.
std::uint64_t key_of(char32_t c, FaceStyle style) {
    const std::uint64_t bits = (style.kind == FaceStyle::Kind::Mono ? 1u : 0u) |
                               (style.bold ? 2u : 0u) | (style.italic ? 4u : 0u);
    return bits << 32 | c;
}

// A face that can be scaled to any size: bitmap-only fonts would draw at one size only.
bool scalable(FcPattern* font) {
    FcBool answer = FcFalse;
    return FcPatternGetBool(font, FC_SCALABLE, 0, &answer) == FcResultMatch && answer == FcTrue;
}

class Fontconfig final : public FaceFinder {
public:
    ~Fontconfig() override {
        if (config_ != nullptr) FcConfigDestroy(config_);
    }

    std::optional<FaceFile> face_for(char32_t c, FaceStyle style) override {
        std::lock_guard lock(mutex_);
        const std::uint64_t key = key_of(c, style);
        // A stored empty answer is a hit too, so a character without a face is not searched for
        // again.
        if (const auto known = answers_.find(key); known != answers_.end()) return known->second;
        std::optional<FaceFile> answer = look_up(c, style);
        answers_.emplace(key, answer);
        return answer;
    }

private:
    struct Found {
        FaceFile file;
        CharSet charset;  // what the face covers
    };

    std::optional<FaceFile> look_up(char32_t c, FaceStyle style) {
        std::vector<Found>& found = found_[style];
        // Faces are tried in the order they were found, so an earlier find wins even where
        // fontconfig would rank another face higher for `c`.
        for (const Found& face : found) {
            if (FcCharSetHasChar(face.charset.get(), c)) return face.file;
        }
        // `loaded_` is set whatever the outcome, so a failed load is not retried.
        if (config_ == nullptr && !loaded_) {
            loaded_ = true;
            config_ = FcInitLoadConfigAndFonts();
        }
        if (config_ == nullptr) return std::nullopt;
        const Pattern pattern(FcPatternCreate());
        const CharSet wanted(FcCharSetCreate());
        if (!pattern || !wanted || !FcCharSetAddChar(wanted.get(), c)) return std::nullopt;
        const auto* family = reinterpret_cast<const FcChar8*>(
            style.kind == FaceStyle::Kind::Mono ? "monospace" : "sans-serif");
        FcPatternAddString(pattern.get(), FC_FAMILY, family);
        FcPatternAddInteger(pattern.get(), FC_WEIGHT,
                            style.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern.get(), FC_SLANT,
                            style.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
        // Sorting expects both substitutions to have run: the first applies the configured rules,
        // such as which families stand for "sans-serif", and the second fills in properties still
        // unset.
        FcConfigSubstitute(config_, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        // Every face, the closest first: the first that has the character is the system's choice.
        const FontSet sorted(FcFontSort(config_, pattern.get(), FcFalse, nullptr, &result));
        if (!sorted) return std::nullopt;
        for (int i = 0; i < sorted->nfont; ++i) {
            FcPattern* font = sorted->fonts[i];
            FcCharSet* covers = nullptr;
            FcChar8* path = nullptr;
            int index = 0;
            // The requested character only influences the ranking, so each candidate's coverage is
            // checked here.
            if (FcPatternGetCharSet(font, FC_CHARSET, 0, &covers) != FcResultMatch ||
                !FcCharSetHasChar(covers, c) || !scalable(font) ||
                FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch) {
                continue;
            }
            if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
            FaceFile file{.path = reinterpret_cast<const char*>(path), .index = index};
            // `covers` belongs to a pattern that goes away with `sorted`, so the cache holds its
            // own reference.
            found.push_back({file, CharSet(FcCharSetCopy(covers))});
            return file;
        }
        return std::nullopt;
    }

    std::mutex mutex_;
    FcConfig* config_ = nullptr;
    bool loaded_ = false;
    std::map<FaceStyle, std::vector<Found>> found_;
    std::unordered_map<std::uint64_t, std::optional<FaceFile>> answers_;
};

}  // namespace

FaceFinder& system_faces() {
    // Built on the first call, which the language makes thread-safe; all callers share its caches.
    static Fontconfig finder;
    return finder;
}

}  // namespace gui
