// A heap too small at each screen of the walk. The design has two answers and nothing else: a
// window's saved background is a FarBlock, given only while the total free memory holds it, so a
// window opens without one and its closing puts nothing back; every other allocation (the
// off-screen page, the picture buffer, a button, a list node, an input state) that the heap
// cannot serve is run-time error 203. Never a crash, and never a hand-off file touched by a 203.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "graphics/screen_pages.h"
#include "platform/keyboard_hardware.h"
#include "tests/support/headless_run.h"
#include "toolkit/window_stack.h"

namespace {

struct WindowSeen {
  int16_t X, Y, Width, Height;
  bool Saved;
  int32_t FreeWhenSeen;
};

struct Observed {
  int Status = -1;
  std::string Diagnostics;
  std::optional<std::string> HandOff;
  int Screen = 0;  // the screens opened by a press so far: 0 start and main menu, 1 campaign...
  std::vector<WindowSeen> Windows;
  std::string Broken;  // a rule of every run that did not hold
};

const char* const kScreens[] = {
    "start screen and main menu", "campaign menu", "side menu", "mission list", "briefing page", "hand-off"};

// Runs the walk with a heap of the given size and checks what must hold for every size.
Observed Walk(const e2e::GameDirectory& game, const std::string& walk, uint32_t heapBytes,
              const std::function<void(pc::Machine&, const std::vector<Window*>&)>& extra = {}) {
  game.Write("mission.bat", e2e::kStaleHandOff);
  Observed o;
  std::vector<Window*> open;
  auto watch = [&](pc::Machine& m) {
    std::vector<Window*> now;
    for (ListNode* n = WindowStack.Head; n != nullptr; n = n->Next)
      now.push_back(static_cast<Window*>(n->Item));
    size_t common = 0;
    while (common < open.size() && common < now.size() && open[common] == now[common]) ++common;
    for (size_t i = common; i < now.size(); ++i)
      o.Windows.push_back({now[i]->X, now[i]->Y, now[i]->Width, now[i]->Height, now[i]->Saved != nullptr,
                           m.heap.TotalFree()});
    open = now;
    if (extra) extra(m, now);
  };
  const e2e::InProcess run =
      e2e::RunInProcess("heap " + std::to_string(heapBytes) + "\n" + walk, game.Path(), watch);
  o.Status = run.Status;
  o.Diagnostics = run.Diagnostics;
  o.HandOff = game.Read("mission.bat");
  o.Screen = static_cast<int>((run.StepsDone + 1) / 3);  // each click is move, press, release

  auto broken = [&](const std::string& why) {
    if (o.Broken.empty()) o.Broken = why;
  };
  if (o.Status == 203) {
    if (std::count(o.Diagnostics.begin(), o.Diagnostics.end(), '\n') != 1) broken("not a one-line report");
    if (o.HandOff != e2e::kQuitForm) broken("a 203 did not leave the quit form");
  } else if (o.Status != 0) {
    broken("exit status " + std::to_string(o.Status));
  }
  // The exit chain ran however the program ended.
  if (WindowStack.Head != nullptr) broken("a window is still open after the end");
  if (run.Machine->ivt[9] != &pc::KeyboardHardware::BiosInt9Handler)
    broken("the keyboard interrupt is not given back");
  // A window goes without its background only when the total free memory cannot hold it.
  for (const WindowSeen& w : o.Windows)
    if (!w.Saved && w.FreeWhenSeen >= w.Width * w.Height + 8)
      broken("a " + std::to_string(w.Width) + " x " + std::to_string(w.Height) +
             " window went unsaved with " + std::to_string(w.FreeWhenSeen) + " bytes free");
  return o;
}

// Every heap size from too small for the off-screen page up to one that holds the whole walk,
// in steps finer than the smallest object whose allocation changes the outcome.
constexpr uint32_t kFirstHeap = 56 * 1024;
constexpr uint32_t kLastHeap = 300 * 1024;
constexpr uint32_t kStep = 256;

// The typical run at every size of the sweep, made once for the tests that read it.
const std::vector<std::pair<uint32_t, Observed>>& Sweep() {
  static const auto sweep = [] {
    e2e::GameDirectory game;
    std::vector<std::pair<uint32_t, Observed>> runs;
    for (uint32_t heap = kFirstHeap; heap <= kLastHeap; heap += kStep)
      runs.emplace_back(heap, Walk(game, e2e::kTypicalRun, heap));
    return runs;
  }();
  return sweep;
}

TEST(HeapLimits, TheTypicalRunAtEveryHeapSizeFliesOrEndsWith203) {
  std::set<int> failedAt;
  std::set<std::pair<int16_t, int16_t>> unsavedWhileFlying, unsavedAtAll;
  bool flewWithUnsavedWindows = false;
  for (const auto& [heap, o] : Sweep()) {
    ASSERT_EQ(o.Broken, "") << "heap " << heap << ": " << o.Diagnostics;
    if (o.Status == 203) failedAt.insert(o.Screen);
    if (o.Status == 0) {
      EXPECT_EQ(o.HandOff, e2e::FlyForm(6)) << "heap " << heap;
    }
    for (const WindowSeen& w : o.Windows) {
      if (w.Saved) continue;
      unsavedAtAll.insert({w.Width, w.Height});
      if (o.Status == 0) {
        unsavedWhileFlying.insert({w.Width, w.Height});
        flewWithUnsavedWindows = true;
      }
    }
  }
  // Where a 203 can come from: the start screen (the off-screen page, then the picture buffer),
  // and every later screen whose window took the last memory for its background before its
  // buttons were made (the side menu also needs the buffer for pearl.pcx). Not the main menu:
  // its buttons come before its window, and the start screen's buffer is free again by then.
  std::set<std::string> where;
  for (int screen : failedAt) where.insert(kScreens[screen]);
  EXPECT_EQ(where, (std::set<std::string>{"start screen and main menu", "campaign menu", "side menu",
                                          "mission list", "briefing page"}));
  // The big windows have gone without their backgrounds at some size; the small ones never do,
  // as each follows a release of more than it needs (the main menu's the picture buffer, the
  // side menu's bar the buffer of pearl.pcx). The walk still flies with the full-screen windows
  // and the mission list unsaved.
  EXPECT_TRUE(flewWithUnsavedWindows);
  EXPECT_EQ(unsavedAtAll, (std::set<std::pair<int16_t, int16_t>>{{180, 175}, {320, 200}, {200, 160}}));
  EXPECT_TRUE(unsavedWhileFlying.count({320, 200}));
  EXPECT_TRUE(unsavedWhileFlying.count({200, 160}));
}

TEST(HeapLimits, QuittingAtEveryHeapSizeWithAndWithoutAMouse) {
  // Without a mouse the start screen's message box comes first: Enter closes it.
  e2e::GameDirectory game;
  for (const std::string& walk :
       {std::string(e2e::kQuit), "nomouse\nkey enter\n" + std::string(e2e::kQuit)}) {
    SCOPED_TRACE(walk);
    bool quit = false;
    // From a heap too small for the exit chain's first node, granule by granule, then on in
    // the sweep's steps past the start screen.
    std::vector<uint32_t> heaps;
    for (uint32_t heap = 1; heap < 512; heap += 8) heaps.push_back(heap);
    for (uint32_t heap = 512; heap <= 120 * 1024; heap += kStep) heaps.push_back(heap);
    for (const uint32_t heap : heaps) {
      const Observed o = Walk(game, walk, heap);
      ASSERT_EQ(o.Broken, "") << "heap " << heap << ": " << o.Diagnostics;
      if (o.Status == 0) {
        EXPECT_EQ(o.HandOff, e2e::kQuitForm);
        quit = true;
      } else {
        EXPECT_EQ(o.Screen, 0) << "the quit walk can only fail on its first screen";
      }
    }
    EXPECT_TRUE(quit);
  }
}

// A window that went unsaved puts nothing back when it closes: coming back from the side menu
// and its mission list, the screen right of the campaign menu still shows the Pearl Harbor
// picture instead of the main one.
TEST(HeapLimits, AnUnsavedWindowLeavesTheScreenAsItWasWhenItCloses) {
  const std::string walk = "click 55 17\nclick 55 32\nclick 205 17\nclick 160 182\n";  // ... CANCEL
  // The smallest heap with which the full-screen side window is unsaved and the walk goes on.
  std::optional<uint32_t> unsavedHeap;
  for (const auto& [heap, o] : Sweep()) {
    const bool sideUnsaved = o.Windows.size() >= 3 && o.Windows[2].Width == 320 && !o.Windows[2].Saved;
    if (o.Status == 0 && sideUnsaved && !unsavedHeap) unsavedHeap = heap;
  }
  ASSERT_TRUE(unsavedHeap);
  e2e::GameDirectory game;

  for (const uint32_t heap : {uint32_t{450 * 1024}, *unsavedHeap}) {
    SCOPED_TRACE("heap " + std::to_string(heap));
    std::vector<uint8_t> before, after;
    size_t deepest = 0;
    auto region = [](std::vector<uint8_t>& out) {
      out.clear();
      for (int y = 0; y < kScreenHeight; ++y)
        out.insert(out.end(), ActivePage.Address + y * kScreenWidth + 190,
                   ActivePage.Address + (y + 1) * kScreenWidth);
    };
    const Observed o =
        Walk(game, walk + "wait 50\n", heap, [&](pc::Machine&, const std::vector<Window*>& open) {
          deepest = std::max(deepest, open.size());
          if (open.size() == 2 && deepest == 2) region(before);  // the campaign menu, not yet left
          if (open.size() == 2 && deepest > 2) region(after);    // the campaign menu, come back
        });
    ASSERT_EQ(o.Status, 124) << "the walk ends in the campaign menu; " << o.Diagnostics;
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    const bool sideSaved = o.Windows.size() >= 3 && o.Windows[2].Saved;
    EXPECT_EQ(sideSaved, heap == 450 * 1024);
    EXPECT_EQ(after == before, sideSaved);
  }
}

// The same limits through the real binary's heap line, one size from each band the sweep finds.
TEST(HeapLimits, TheScriptedHostsHeapLineGivesTheSameEnds) {
  std::map<std::string, std::pair<uint32_t, const Observed*>> firstOfKind;
  for (const auto& [heap, o] : Sweep()) {
    const std::string kind = std::to_string(o.Status) + " " + kScreens[o.Screen] + " " +
                             std::to_string(std::count_if(o.Windows.begin(), o.Windows.end(),
                                                          [](const WindowSeen& w) { return !w.Saved; }));
    firstOfKind.emplace(kind, std::make_pair(heap, &o));
  }
  ASSERT_GE(firstOfKind.size(), 5u);
  e2e::GameDirectory game;
  for (const auto& [kind, first] : firstOfKind) {
    const auto [heap, inside] = first;
    SCOPED_TRACE(kind + ", heap " + std::to_string(heap));
    game.Write("mission.bat", e2e::kStaleHandOff);
    const e2e::Result run = game.Run("heap " + std::to_string(heap) + "\n" + e2e::kTypicalRun);
    ASSERT_EQ(run.Signal, 0);
    EXPECT_EQ(run.Status, inside->Status);
    EXPECT_EQ(run.Errors, inside->Diagnostics);
    EXPECT_EQ(game.Read("mission.bat"), inside->HandOff);
  }
}

}  // namespace
