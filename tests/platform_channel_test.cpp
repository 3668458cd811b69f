// The channel's two ends see each other go: a send fails once the receiver is dropped, a
// receive says "closed" once every sender is dropped and nothing is left, and a wait ends at a
// message, at the closing or at its timeout.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/channel.h"

namespace {

using namespace std::chrono_literals;
using platform::NoMessage;

TEST(Channel, MessagesArriveInOrderAndAnEmptyOpenChannelIsEmpty) {
    auto [sender, receiver] = platform::make_channel<int>();
    EXPECT_EQ(receiver.try_receive().error(), NoMessage::Empty);
    EXPECT_TRUE(sender.send(1));
    EXPECT_TRUE(sender.send(2));
    EXPECT_TRUE(sender.send(3));
    EXPECT_EQ(receiver.try_receive().value(), 1);
    // Takes what the single receive left, in sending order, and empties the queue.
    EXPECT_EQ(receiver.take_all(), (std::vector<int>{2, 3}));
    EXPECT_EQ(receiver.try_receive().error(), NoMessage::Empty);
    EXPECT_FALSE(receiver.closed());
}

TEST(Channel, ASendFailsOnceTheReceiverIsGoneAndItsValueIsDropped) {
    auto [sender, receiver] = platform::make_channel<std::shared_ptr<int>>();
    // The use counts show who still holds a value: 2 while a copy waits in the queue, 1 once just
    // this local is left.
    auto queued = std::make_shared<int>(1);
    auto late = std::make_shared<int>(2);
    ASSERT_TRUE(sender.send(queued));
    { auto dropped = std::move(receiver); }
    EXPECT_EQ(queued.use_count(), 1) << "what was waiting went with the receiver";
    EXPECT_FALSE(sender.send(late));
    EXPECT_EQ(late.use_count(), 1);
}

TEST(Channel, ClosedOnlyOnceEverySenderIsGoneAndEverythingWasTaken) {
    auto [sender, receiver] = platform::make_channel<std::string>();
    // Kept in an optional so that `reset` can destroy this sender at a chosen point, before the
    // test ends.
    std::optional<platform::Sender<std::string>> copy(sender);
    ASSERT_TRUE(copy->send("do segundo"));
    { auto first = std::move(sender); }
    EXPECT_FALSE(receiver.closed()) << "a copy is still a sender";
    copy.reset();
    EXPECT_FALSE(receiver.closed()) << "a message is still waiting";
    EXPECT_EQ(receiver.try_receive().value(), "do segundo");
    EXPECT_TRUE(receiver.closed());
    EXPECT_EQ(receiver.try_receive().error(), NoMessage::Closed);
    EXPECT_EQ(receiver.receive().error(), NoMessage::Closed) << "no wait for what cannot come";
    EXPECT_EQ(receiver.receive_for(1h).error(), NoMessage::Closed);
}

TEST(Channel, ASenderAssignedOverAnotherLetsItsOldChannelClose) {
    auto [first, first_end] = platform::make_channel<int>();
    auto [second, second_end] = platform::make_channel<int>();
    // The assignment gives up the only sender of the first channel, which closes it, and makes
    // `first` a second sender of the other one.
    first = second;
    EXPECT_TRUE(first_end.closed());
    { auto dropped = std::move(second); }
    EXPECT_FALSE(second_end.closed()) << "the assigned copy still sends";
    EXPECT_TRUE(first.send(5));
    EXPECT_EQ(second_end.try_receive().value(), 5);
}

TEST(Channel, AWaitEndsAtAMessageAtTheClosingOrAtItsTimeout) {
    auto [sender, receiver] = platform::make_channel<int>();
    // The sender is still alive, so running out of time reports Empty and not Closed.
    EXPECT_EQ(receiver.receive_for(10ms).error(), NoMessage::Empty);

    // The pause lets the receive below begin waiting before the message comes. The thread borrows
    // `sender`, so it is joined before the sender is moved away further down.
    std::thread later([&sender] {
        std::this_thread::sleep_for(20ms);
        sender.send(7);
    });
    EXPECT_EQ(receiver.receive().value(), 7);
    later.join();

    std::thread sends([&sender] { sender.send(8); });
    // An hour is far longer than the test should take, so a wait that missed the message would
    // show as a hang.
    EXPECT_EQ(receiver.receive_for(1h).value(), 8);
    sends.join();

    // The thread owns the last sender and destroys it after the pause, which has to end the wait
    // early. The lambda is `mutable` because moving out of a capture changes it.
    std::thread leaves([gone = std::move(sender)]() mutable {
        std::this_thread::sleep_for(20ms);
        auto dropped = std::move(gone);
    });
    EXPECT_EQ(receiver.receive_for(1h).error(), NoMessage::Closed);
    leaves.join();
}

TEST(Channel, ABlockingReceiveWakesWhenTheLastSenderLeaves) {
    auto [sender, receiver] = platform::make_channel<int>();
    std::thread leaves([gone = std::move(sender)]() mutable {
        std::this_thread::sleep_for(20ms);
        auto dropped = std::move(gone);
    });
    // There is no timeout here, so only the closing can end this wait.
    EXPECT_EQ(receiver.receive().error(), NoMessage::Closed);
    leaves.join();
}

TEST(Channel, ASharedQueueWithoutEndsKeepsEverySend) {
    // The queue is used directly, with no Sender or Receiver to count. Dropping one handle
    // therefore closes nothing, and the later send still succeeds.
    auto shared = std::make_shared<platform::Channel<int>>();
    platform::ChannelHandle<int> other_side = shared;
    EXPECT_TRUE(other_side->send(1));
    other_side.reset();
    EXPECT_TRUE(shared->send(2));
    EXPECT_EQ(shared->take_all(), (std::vector<int>{1, 2}));
}

}  // namespace
