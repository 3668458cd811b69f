// A run of a vector's elements replaced by others in place: the elements after the run are moved
// along at most once, and where the run and its replacement are as long, not at all.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace platform {

// `values[first, first + count)` becomes `with`, its elements moved in.
template <class T>
void replace_run(std::vector<T>& values, std::size_t first, std::size_t count,
                 std::vector<T>&& with) {
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(first);
    const std::size_t same = std::min(count, with.size());
    const auto with_rest = with.begin() + static_cast<std::ptrdiff_t>(same);
    std::move(with.begin(), with_rest, at);
    const auto past_same = at + static_cast<std::ptrdiff_t>(same);
    if (count > same) {
        values.erase(past_same, at + static_cast<std::ptrdiff_t>(count));
    } else {
        values.insert(past_same, std::make_move_iterator(with_rest),
                      std::make_move_iterator(with.end()));
    }
}

}  // namespace platform
