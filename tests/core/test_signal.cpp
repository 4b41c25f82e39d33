/*
 * Checks listener order, removal while an emit is running, and what a copied signal carries. The
 * listeners capture local counters by reference, so the assertions read their effects directly
 * after emit returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/signal.h"

TEST(Signal, ListenersRunInConnectionOrder) {
  Signal<int> sig;
  std::vector<std::string> calls;
  sig.connect([&](int v) { calls.push_back("a" + std::to_string(v)); });
  sig.connect([&](int v) { calls.push_back("b" + std::to_string(v)); });
  sig.emit(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1"}));
}

TEST(Signal, DisconnectDuringEmitIsSafeAndTakesEffectAtOnce) {
  Signal<> sig;
  int first = 0, second = 0;
  // Declared ahead of the first listener, which captures it by reference; the real id is filled in
  // before emit runs.
  Signal<>::Id second_id = 0;
  Signal<>::Id first_id = sig.connect([&] {
    ++first;
    sig.disconnect(second_id);  // the later listener must not run any more
  });
  second_id = sig.connect([&] { ++second; });
  sig.emit();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_TRUE(sig.disconnect(first_id));
  // The id is already gone, so a second removal reports false.
  EXPECT_FALSE(sig.disconnect(first_id));
  sig.emit();
  EXPECT_EQ(first, 1);
}

TEST(Signal, CopyingAnOwnerDoesNotCopyItsListeners) {
  Signal<int> a;
  int hits = 0;
  a.connect([&](int) { ++hits; });
  Signal<int> b = a;
  b.emit(0);
  EXPECT_EQ(hits, 0);
  a.emit(0);
  EXPECT_EQ(hits, 1);
}
