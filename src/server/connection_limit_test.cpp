#include "server/connection_limit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace halvane::server {
namespace {

// Places named by their index; `evicted` records whose evict ran, in order.
class LimitTest : public ::testing::Test {
 protected:
  explicit LimitTest(size_t capacity = 3) : limit_(capacity) {}

  bool Admit(size_t i) {
    if (places_.size() <= i) places_.resize(i + 1);
    places_[i] = std::make_unique<ConnectionLimit::Place>();
    return limit_.Admit(*places_[i], [this, i] { evicted_ += std::to_string(i); });
  }

  ConnectionLimit limit_;
  std::vector<std::unique_ptr<ConnectionLimit::Place>> places_;
  std::string evicted_;
};

TEST_F(LimitTest, FullLimitEvictsTheLongestIdle) {
  for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(Admit(i));
  EXPECT_EQ("", evicted_);
  limit_.Idle(*places_[0]);  // 0 was just active: 1 is now idle for longest
  ASSERT_TRUE(Admit(3));
  ASSERT_TRUE(Admit(4));
  EXPECT_EQ("12", evicted_);
  EXPECT_EQ(3u, limit_.Count());

  // An evicted place is gone: marking it or destroying it changes nothing.
  limit_.Idle(*places_[1]);
  limit_.Busy(*places_[1]);
  places_[1].reset();
  EXPECT_EQ(3u, limit_.Count());
  ASSERT_TRUE(Admit(5));
  EXPECT_EQ("120", evicted_);
}

TEST_F(LimitTest, BusyPlacesAreNotEvictedAndAFullBusyLimitRefuses) {
  for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(Admit(i));
  limit_.Busy(*places_[0]);
  limit_.Busy(*places_[1]);
  ASSERT_TRUE(Admit(3));
  EXPECT_EQ("2", evicted_);
  limit_.Busy(*places_[3]);
  EXPECT_FALSE(Admit(4));
  EXPECT_EQ("2", evicted_);
  EXPECT_EQ(3u, limit_.Count());

  // A handler that ends makes its place evictable again, as the newest.
  limit_.Idle(*places_[1]);
  limit_.Idle(*places_[0]);
  ASSERT_TRUE(Admit(5));
  EXPECT_EQ("21", evicted_);
}

TEST_F(LimitTest, DestroyedPlacesFreeTheirPlaceAndThePeakIsKept) {
  for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(Admit(i));
  limit_.Busy(*places_[2]);
  places_[1].reset();
  places_[2].reset();  // busy and destroyed
  EXPECT_EQ(1u, limit_.Count());
  ASSERT_TRUE(Admit(3));
  ASSERT_TRUE(Admit(4));
  EXPECT_EQ("", evicted_);
  EXPECT_EQ(3u, limit_.TakePeak());
  places_[3].reset();
  EXPECT_EQ(3u, limit_.TakePeak()) << "the period started with 3 held";
  EXPECT_EQ(2u, limit_.TakePeak());
}

TEST(ConnectionLimit, DrainedRunsOnceTheLastPlaceOfABurstIsFreed) {
  int drained = 0;
  ConnectionLimit limit(8, 3, [&drained] { ++drained; });
  auto hold = [&limit](size_t n) {
    std::vector<std::unique_ptr<ConnectionLimit::Place>> places;
    for (size_t i = 0; i < n; ++i) {
      places.push_back(std::make_unique<ConnectionLimit::Place>());
      EXPECT_TRUE(limit.Admit(*places.back(), [] {}));
    }
    return places;
  };
  hold(2);
  EXPECT_EQ(0, drained) << "fewer than a burst";

  auto burst = hold(3);
  burst.resize(1);
  limit.TakePeak();  // the periodic check's peak is its own
  EXPECT_EQ(0, drained) << "one place is still held";
  burst.clear();
  EXPECT_EQ(1, drained);

  hold(1);
  EXPECT_EQ(1, drained) << "the burst was counted once";
}

// Admissions, activity, evictions and ends from several threads keep the
// count right and never run over the limit.
TEST(ConnectionLimit, ConcurrentUseKeepsTheCount) {
  constexpr size_t kCapacity = 16;
  ConnectionLimit limit(kCapacity);
  std::atomic<int> evictions{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      std::deque<std::unique_ptr<ConnectionLimit::Place>> held;  // up to 16 each: more than fit
      for (int round = 0; round < 5000; ++round) {
        auto place = std::make_unique<ConnectionLimit::Place>();
        if (limit.Admit(*place, [&evictions] { ++evictions; })) held.push_back(std::move(place));
        EXPECT_LE(limit.Count(), kCapacity);
        if (held.empty()) continue;
        limit.Busy(*held[round % held.size()]);
        limit.Idle(*held[(round + 1) % held.size()]);
        if (held.size() > 16) held.pop_front();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(0u, limit.Count());
  EXPECT_GT(evictions.load(), 0);
}

}  // namespace
}  // namespace halvane::server
