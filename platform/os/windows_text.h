#pragma once
// Names between the UTF-8 the system and the hosts speak and the UTF-16 of Windows' wide calls,
// and the names Windows keeps for its devices.
#include <string>
#include <string_view>

namespace pc::os {

// False, with wide emptied, for bytes that are not UTF-8.
bool Widen(std::string_view utf8, std::wstring& wide);
// A lone surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view wide);
// CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CONIN$ and CONOUT$, in any letter case, with
// or without an extension or trailing spaces: names that open a device in every directory.
bool DeviceName(std::wstring_view name);

}  // namespace pc::os
