// The set of ids a frame has seen, filled anew every frame.
#include "gui/core/id.h"

#include <gtest/gtest.h>

#include <vector>

namespace gui {
namespace {

TEST(IdSet, KnowsEachIdOnceAcrossGrowthAndClearing) {
    std::vector<Id> ids = {Id::from_value(0), Id::from_value(1), Id::make("gui.root")};
    for (int i = 0; i < 1000; ++i) ids.push_back(Id::make("row", i));
    IdSet set;
    for (int frame = 0; frame < 2; ++frame) {
        for (Id id : ids) EXPECT_FALSE(set.contains(id));
        for (Id id : ids) EXPECT_TRUE(set.insert(id));
        for (Id id : ids) {
            EXPECT_TRUE(set.contains(id));
            EXPECT_FALSE(set.insert(id));
        }
        EXPECT_FALSE(set.contains(Id::make("row", 1000)));
        set.clear();
    }
}

}  // namespace
}  // namespace gui
