/*
 * Makes a sink that holds the stream by reference, so the stream must outlive it.
 */
#include "hosts/common/text_out.h"

#include <ostream>

namespace hosts {

TextOut::TextOut(std::ostream& out)
    : sink_([&out](std::string_view text) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
      }) {}

}  // namespace hosts
