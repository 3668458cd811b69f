// Callables handed down a call run as themselves: never copied, their results passed back.
#include "gui/core/function_ref.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace gui {
namespace {

int run_twice(FunctionRef<int(int)> f) {
    return f(1) + f(2);
}

TEST(FunctionRef, RunsTheCallableItselfAndPassesResultsBack) {
    struct Counter {
        int calls = 0;
        int operator()(int x) { return ++calls * 10 + x; }
    } counter;
    EXPECT_EQ(run_twice(counter), 11 + 22);
    EXPECT_EQ(counter.calls, 2);  // the caller's object, not a copy

    std::string seen;
    const std::function<int(int)> kept = [&](int x) {
        seen += std::to_string(x);
        return x;
    };
    EXPECT_EQ(run_twice(kept), 3);
    EXPECT_EQ(run_twice([](int x) { return -x; }), -3);
    EXPECT_EQ(seen, "12");
}

}  // namespace
}  // namespace gui
