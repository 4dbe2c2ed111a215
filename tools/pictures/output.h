#pragma once
// A finished picture as the game directory holds it and as a person looks at it.
#include <string>

#include "tools/pictures/palette.h"

namespace pictures {

// The picture as a 256-colour PCX file; false, with a line on standard error, when it cannot.
bool WritePcx(const std::string& path, const Picture& pic);
// As the screen shows it: through the DAC, with the same expansion of 6-bit components.
bool WritePreview(const std::string& path, const Picture& pic);

}  // namespace pictures
