// A callable handed down a call and run there, never kept. Unlike std::function it does not
// copy what it is given, so a frame that passes lambdas with many captures to the toolkit
// allocates nothing for them. The callable must outlive the call it is passed to, as a
// temporary lambda in the argument list does.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace gui {

template <class Signature>
class FunctionRef;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
public:
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> &&
             std::is_object_v<std::remove_reference_t<F>> &&
             std::is_invocable_r_v<R, std::remove_reference_t<F>&, Args...>)
        FunctionRef(F&& callable)
    noexcept  // implicit, so that calls take lambdas as they stand
        : callable_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
          call_([](void* erased, Args... args) -> R {
              auto& f = *static_cast<std::remove_reference_t<F>*>(erased);
              return std::invoke(f, std::forward<Args>(args)...);
          }) {}

    R operator()(Args... args) const { return call_(callable_, std::forward<Args>(args)...); }

private:
    void* callable_;
    R (*call_)(void*, Args...);
};

}  // namespace gui
