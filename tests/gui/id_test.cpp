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

// One frame of very many ids (a long note drawn whole) must not leave every later frame
// clearing its room: the room follows the frames back down, steadily busy frames keep theirs,
// and the set still knows exactly what each frame put in it.
TEST(IdSet, GivesBackTheRoomOfABusyFrameOnceTheFramesAreSmallAgain) {
    IdSet set;
    const auto frame = [&set](int count, int salt) {
        for (int i = 0; i < count; ++i) EXPECT_TRUE(set.insert(Id::make("w", salt, i)));
        for (int i = 0; i < count; ++i) EXPECT_TRUE(set.contains(Id::make("w", salt, i)));
        EXPECT_FALSE(set.contains(Id::make("w", salt, count)));
        set.clear();
    };
    frame(100'000, 1);
    const std::size_t busy = set.room();
    EXPECT_GE(busy, 200'000u);
    frame(50, 2);
    EXPECT_LE(set.room(), 128u);
    for (int i = 0; i < 3; ++i) frame(50, 3 + i);
    EXPECT_LE(set.room(), 128u);
    frame(100'000, 9);
    frame(60'000, 10);
    EXPECT_EQ(set.room(), busy);
    EXPECT_FALSE(set.contains(Id::make("w", 10, 0)));
}

}  // namespace
}  // namespace gui
