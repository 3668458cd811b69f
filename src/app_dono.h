// The owning pointer of the window's feature states.
#pragma once

#include <memory>
#include <utility>

namespace app {

// An owning pointer whose deleter is fixed where the object is made, so that its owner can be
// destroyed where the type is still incomplete.
template <class T>
using Dono = std::unique_ptr<T, void (*)(T*)>;

template <class T, class... Args>
Dono<T> fazer_dono(Args&&... args) {
    return Dono<T>(new T(std::forward<Args>(args)...), [](T* objeto) { delete objeto; });
}

}  // namespace app
