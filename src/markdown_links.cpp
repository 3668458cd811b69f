// The target of a Markdown link or image (declared in markdown.h). Kept apart from the scanner:
// it is the Markdown reader's one use of the vault module, whose header brings in the file layer.

#include "markdown.h"
#include "vault_paths.h"

namespace markdown {

LinkKind link_of_target(std::string_view target) {
    if (target.find("://") != std::string_view::npos || target.starts_with("mailto:")) {
        return LinkKind::Url{std::string(target)};
    }
    return LinkKind::Note{vault::percent_decode(target)};
}

}  // namespace markdown
