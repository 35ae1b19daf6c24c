// The readers of a row in pieces taking turns at the disc.
#include "convert/stream/ReadTurns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

void WaitUntil(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Readers queue while the disc is read: the earliest part of the range gets it first, whatever the order
// they came in.
TEST(ReadTurns, TheEarliestPartOfTheRangeReadsFirst) {
    TReadTurns turns;
    std::mutex lock;
    std::vector<int> order;
    std::vector<std::thread> readers;
    {
        const TReadTurns::TTurn reading(&turns, 3);
        for (const int rank : {2, 0, 1}) {
            readers.emplace_back([&, rank] {
                const TReadTurns::TTurn turn(&turns, rank);
                const std::lock_guard guard(lock);
                order.push_back(rank);
            });
            WaitUntil([&] { return turns.Waits(rank); });
        }
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

// A reader that reads on keeps the disc from the later ones between its reads; once it waits for its
// encoder, they read.
TEST(ReadTurns, ALaterReaderReadsWhileAnEarlierOneWaitsForItsEncoder) {
    TReadTurns turns;
    turns.Want(0, true);
    std::atomic<bool> read = false;
    std::thread later([&] {
        const TReadTurns::TTurn turn(&turns, 1);
        read = true;
    });
    WaitUntil([&] { return turns.Waits(1); });
    {
        const TReadTurns::TTurn turn(&turns, 0); // the earlier one reads again meanwhile
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(read);
    turns.Want(0, false);
    later.join();
    EXPECT_TRUE(read);
    // Without turns a reader reads as it would alone.
    const TReadTurns::TTurn alone(nullptr, 5);
}

} // namespace
