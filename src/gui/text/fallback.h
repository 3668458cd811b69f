// Faces for the characters a family's own faces lack (CJK, scripts, symbols), found through the
// system's font configuration (fontconfig): for a character and a style (sans or mono, bold,
// italic), the installed face the system would draw it with. Every answer, none included, is
// asked for once and kept for the whole process; the faces already found for a style are tried
// before the system is asked again, so a page of one script asks it about once.
//
// `Fonts::fallback_family` (font.h) loads such a face into a font system and gives the family to
// lay the character out in.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace gui {

struct FaceStyle {
    enum class Kind : std::uint8_t { Sans, Mono };
    Kind kind = Kind::Sans;
    bool bold = false;
    bool italic = false;
    auto operator<=>(const FaceStyle&) const = default;
};

// One face of a font file.
struct FaceFile {
    std::filesystem::path path;
    int index = 0;  // the face's number inside the file (collections hold several)
    bool operator==(const FaceFile&) const = default;
};

class FaceFinder {
public:
    virtual ~FaceFinder() = default;
    // The face to draw `c` with in `style`; none when no installed face has it.
    virtual std::optional<FaceFile> face_for(char32_t c, FaceStyle style) = 0;
};

// The system's font configuration, for the whole process; safe from any thread.
FaceFinder& system_faces();

}  // namespace gui
