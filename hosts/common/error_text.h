#pragma once
// The one form of the hosts' fallible calls: a call answers whether it worked (true) and, when
// it did not, puts the reason in an ErrorText as a person reads it ("shot.png: No space left on
// device"), for the caller to print as it stands. The answer reads as the condition it is where
// the call is made, and the reason always sits in the same place; a pointer that may be null
// leaves a caller unsure whether a reason comes, and an optional error reads inside out
// (`if (auto e = ...)` for a failure). A script line's error carries its line number as well.
#include <string>

namespace hosts {

using ErrorText = std::string;

}  // namespace hosts
