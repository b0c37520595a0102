#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/events/multicast_event.h"

namespace {

using engine::Delegate;
using engine::MulticastEvent;

struct Listener {
  std::vector<std::string>* log;
  std::string name;
  void On(int v) { log->push_back(name + std::to_string(v)); }
  void Other(int v) { log->push_back(name + "other" + std::to_string(v)); }
};

std::vector<std::string>* gFreeLog = nullptr;
void FreeHandler(int v) { gFreeLog->push_back("free" + std::to_string(v)); }

TEST(MulticastEventTest, HandlersCompareByTargetAndFunction) {
  std::vector<std::string> log;
  Listener a{&log, "a"}, b{&log, "b"};
  using D = Delegate<void(int)>;
  EXPECT_TRUE(D::Bind<&Listener::On>(&a) == D::Bind<&Listener::On>(&a));
  EXPECT_FALSE(D::Bind<&Listener::On>(&a) == D::Bind<&Listener::On>(&b));
  EXPECT_FALSE(D::Bind<&Listener::On>(&a) == D::Bind<&Listener::Other>(&a));
  EXPECT_TRUE(D::Of<&FreeHandler>() == D::Of<&FreeHandler>());
  D closure([](int) {});
  D copy = closure;
  EXPECT_TRUE(closure == copy);
  EXPECT_FALSE(closure == D([](int) {}));
}

TEST(MulticastEventTest, OrderDuplicatesAndRemovalOfTheLastEqual) {
  std::vector<std::string> log;
  gFreeLog = &log;
  Listener a{&log, "a"}, b{&log, "b"};
  using D = Delegate<void(int)>;
  MulticastEvent<int> ev;
  ev += D::Bind<&Listener::On>(&a);
  ev += D::Of<&FreeHandler>();
  ev += D::Bind<&Listener::On>(&b);
  ev += D::Bind<&Listener::On>(&a);
  ev.Invoke(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "free1", "b1", "a1"}));
  log.clear();
  ev -= D::Bind<&Listener::On>(&a);  // takes out the later "a"
  ev -= D::Bind<&Listener::Other>(&a);  // not in the list: no change
  ev.Invoke(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a2", "free2", "b2"}));
}

TEST(MulticastEventTest, ARaisingWalksTheListAsItWasWhenItBegan) {
  std::vector<std::string> log;
  MulticastEvent<> ev;
  Delegate<void()> late([&] { log.push_back("late"); });
  Delegate<void()> self;
  self = Delegate<void()>([&] {
    log.push_back("self");
    ev -= self;
    ev += late;
  });
  Delegate<void()> after([&] { log.push_back("after"); });
  ev += self;
  ev += after;
  ev.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"self", "after"}));
  log.clear();
  ev.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"after", "late"}));
}

}  // namespace
