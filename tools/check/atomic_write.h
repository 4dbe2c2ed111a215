#pragma once
// Writing a file so that it is either the old one or the new one, never half of either: the
// new bytes go to a temporary file beside it, which is renamed over it.
#include <filesystem>
#include <string>
#include <string_view>

namespace check {

// Keeps the permissions and the owner of a file already there. Answers false, with the reason, on failure;
// the old file is then untouched and no temporary file is left.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error);

}  // namespace check
