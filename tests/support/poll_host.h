#pragma once
// A host for tests: runs a test's own code at every input poll of the machine, the way a host
// delivers keys and mouse changes, and counts the polls it has seen.
#include <functional>
#include <utility>

#include "platform/host.h"
#include "platform/machine.h"

class PollHost : public pc::Host {
 public:
  explicit PollHost(std::function<void(pc::Machine&)> onPoll = {}) : onPoll_(std::move(onPoll)) {}
  void Poll(pc::Machine& machine) override {
    ++polls;
    if (onPoll_) onPoll_(machine);
  }
  int polls = 0;

 private:
  std::function<void(pc::Machine&)> onPoll_;
};
