#pragma once
// A length-prefixed string, the runtime's own: captions, messages, file names, world numbers and
// briefing lines are all of this type.
#include "platform/pc.h"

using CountedString = pc::DosString;
