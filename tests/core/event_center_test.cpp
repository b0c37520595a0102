/*
 * Drives the event bus through its shared instance: listeners are added under a name, called by
 * raising that name, and removed again. Most of them write to the fixture's log, so the log shows
 * who ran, how often and in what order. A name is tied to the type it was first used with by a
 * listener, and calls with another type throw until ClearEvents.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/event_center.h"
#include "support/engine_test.h"

namespace {

using MyFramework::EventCenter;
using MyFramework::EventHandler;

class EventCenterTest : public skyloft::testing::EngineTest {
 protected:
  EventCenter& bus() { return EventCenter::Instance(); }
  std::vector<std::string> log;
};

TEST_F(EventCenterTest, RaisingReachesListenersInOrderOfAdding) {
  EventHandler<int> a([&](int v) { log.push_back("a" + std::to_string(v)); });
  EventHandler<int> b([&](int v) { log.push_back("b" + std::to_string(v)); });
  bus().AddEventListener<int>("score", a);
  bus().AddEventListener<int>("score", b);
  // A listener added twice is called twice.
  bus().AddEventListener<int>("score", a);
  bus().InvokeEvent<int>("score", 3);
  EXPECT_EQ(log, (std::vector<std::string>{"a3", "b3", "a3"}));
  log.clear();
  // One removal takes away one entry, the last one added: a, b, a becomes a, b. Taking the first
  // would give "b4" before "a4".
  bus().RemoveEventListener<int>("score", a);
  bus().InvokeEvent<int>("score", 4);
  EXPECT_EQ(log, (std::vector<std::string>{"a4", "b4"}));
}

TEST_F(EventCenterTest, UnknownNamesDoNothing) {
  bus().InvokeEvent<int>("nobody", 1);
  bus().RemoveEventListener<int>("nobody", EventHandler<int>([](int) {}));
  // Neither raising nor removing may leave an entry behind for a name nobody listens to.
  EXPECT_TRUE(bus().eventDic.empty());
}

TEST_F(EventCenterTest, ANameStaysBoundToItsTypeUntilClearEvents) {
  EventHandler<int> h([&](int) { log.push_back("int"); });
  bus().AddEventListener<int>("e", h);
  // Removing the last listener leaves the name bound to int, which the throwing calls below depend
  // on.
  bus().RemoveEventListener<int>("e", h);
  bus().InvokeEvent<int>("e", 1);  // no listeners left: nothing
  EXPECT_TRUE(log.empty());

  EventHandler<std::string> s([&](std::string v) { log.push_back(v); });
  // Subscribe, unsubscribe and raise with another type are errors to the caller.
  EXPECT_THROW(bus().AddEventListener<std::string>("e", s), std::invalid_argument);
  EXPECT_THROW(bus().RemoveEventListener<std::string>("e", s), std::invalid_argument);
  EXPECT_THROW(bus().InvokeEvent<std::string>("e", "x"), std::invalid_argument);

  bus().ClearEvents();
  bus().AddEventListener<std::string>("e", s);
  bus().InvokeEvent<std::string>("e", "now text");
  EXPECT_EQ(log, (std::vector<std::string>{"now text"}));
}

TEST_F(EventCenterTest, AMissingNameIsAnError) {
  // A missing name is an error, unlike an unknown one, which is ignored.
  EXPECT_THROW(bus().AddEventListener<int>(std::nullopt, EventHandler<int>([](int) {})), std::invalid_argument);
  EXPECT_THROW(bus().InvokeEvent<int>(std::nullopt, 1), std::invalid_argument);
  EXPECT_THROW(bus().RemoveEventListener<int>(std::nullopt, EventHandler<int>([](int) {})), std::invalid_argument);
}

TEST_F(EventCenterTest, AListenerRemovingItselfIsFollowedByTheRestThenGone) {
  // Declared before it is assigned because the lambda needs the handler itself in order to remove
  // it.
  EventHandler<int> self;
  self = EventHandler<int>([&](int) {
    log.push_back("self");
    bus().RemoveEventListener<int>("e", self);
  });
  EventHandler<int> next([&](int) { log.push_back("next"); });
  bus().AddEventListener<int>("e", self);
  bus().AddEventListener<int>("e", next);
  // The first raise must still reach "next" although the list changes under it. The second finds
  // only "next", which makes three entries in all.
  bus().InvokeEvent<int>("e", 0);
  bus().InvokeEvent<int>("e", 0);
  EXPECT_EQ(log, (std::vector<std::string>{"self", "next", "next"}));
}

TEST_F(EventCenterTest, AFailingListenerStopsTheRaisingAndReachesTheCaller) {
  EventHandler<int> bad([](int) { throw std::runtime_error("listener failed"); });
  EventHandler<int> after([&](int) { log.push_back("after"); });
  bus().AddEventListener<int>("e", bad);
  bus().AddEventListener<int>("e", after);
  // The exception leaves InvokeEvent unchanged, and the listener added after the failing one is
  // not called.
  EXPECT_THROW(bus().InvokeEvent<int>("e", 1), std::runtime_error);
  EXPECT_TRUE(log.empty());
}

TEST_F(EventCenterTest, ANullListenerIsNeverCalledAndTheOthersAre) {
  EventHandler<int> a([&](int v) { log.push_back("a" + std::to_string(v)); });
  bus().AddEventListener<int>("e", EventHandler<int>(nullptr));
  bus().AddEventListener<int>("e", a);
  bus().InvokeEvent<int>("e", 1);
  // Removing a null listener must leave the real one in place, so "a2" still arrives.
  bus().RemoveEventListener<int>("e", EventHandler<int>(nullptr));
  bus().InvokeEvent<int>("e", 2);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "a2"}));
}

}  // namespace
