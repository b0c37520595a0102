#include "engine/render/damage_tracker.h"

#include <gtest/gtest.h>

#include <vector>

namespace skyloft::testing {
namespace {

using namespace engine;

// Stand-ins for graphics: the tracker only tells them apart by address.
char slots[4];
const Graphic* G(int i) { return reinterpret_cast<const Graphic*>(&slots[i]); }

DrawnItem Item(int graphic, int x, float alpha = 1) {
  DrawnItem item;
  item.graphic = G(graphic);
  item.state.alpha = alpha;
  item.state.dest = {static_cast<double>(x), 0, 10, 10};
  item.bounds = {x, 0, x + 10, 10};
  return item;
}

std::vector<PixelBox> Damage(DamageTracker& tracker, std::vector<DrawnItem> items) {
  std::vector<PixelBox> damage;
  tracker.Compare(items, damage);
  tracker.Keep(items);
  return damage;
}

TEST(DamageTrackerTest, FramesOfTheSameGraphicsInTheSameOrderStillTrackTheirChanges) {
  DamageTracker tracker;
  Damage(tracker, {Item(0, 0), Item(1, 20), Item(2, 40)});
  EXPECT_TRUE(Damage(tracker, {Item(0, 0), Item(1, 20), Item(2, 40)}).empty());
  // The same order again, one of them faded: what it drew is the latest.
  EXPECT_EQ(Damage(tracker, {Item(0, 0), Item(1, 20, 0.5f), Item(2, 40)}),
            (std::vector<PixelBox>{{20, 0, 30, 10}, {20, 0, 30, 10}}));
  ASSERT_NE(tracker.Previous(G(1)), nullptr);
  EXPECT_EQ(tracker.Previous(G(1))->state.alpha, 0.5f);
  EXPECT_EQ(tracker.Previous(G(3)), nullptr);
  // Then reordered: found where each one was, the one drawn out of order
  // damaged.
  EXPECT_EQ(Damage(tracker, {Item(2, 40), Item(0, 0), Item(1, 20, 0.5f)}),
            (std::vector<PixelBox>{{0, 0, 10, 10}, {0, 0, 10, 10}, {20, 0, 30, 10}, {20, 0, 30, 10}}));
  EXPECT_EQ(tracker.Previous(G(2))->bounds, (PixelBox{40, 0, 50, 10}));
  // One gone and one new in its place.
  EXPECT_EQ(Damage(tracker, {Item(2, 40), Item(3, 0), Item(1, 20, 0.5f)}),
            (std::vector<PixelBox>{{0, 0, 10, 10}, {0, 0, 10, 10}}));
  EXPECT_EQ(tracker.Previous(G(0)), nullptr);
  EXPECT_NE(tracker.Previous(G(3)), nullptr);
}

}  // namespace
}  // namespace skyloft::testing
