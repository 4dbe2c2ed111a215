// One libFuzzer target; FUZZ_INPUT names the harness function it feeds (tests/support/
// fuzz_harness.h). A broken rule is a finding: the harness says which, and the target aborts so
// that libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = fuzz::FUZZ_INPUT(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "%s: %s\n", FUZZ_NAME, fault.c_str());
    std::abort();
  }
  return 0;
}
