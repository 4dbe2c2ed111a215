#pragma once
// Where a host's messages go, a piece at a time as they are written: standard error for the
// window and scripted hosts, a string the page reads for the web host. The page's code carries
// none of the C++ streams (more than half of it when they come along), so the code the hosts
// share writes its messages here rather than to a std::ostream.
#include <charconv>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace hosts {

class TextOut {
 public:
  explicit TextOut(std::function<void(std::string_view)> sink) : sink_(std::move(sink)) {}
  // Into a stream: std::cerr, or a test's std::ostringstream.
  TextOut(std::ostream& out);  // NOLINT(google-explicit-constructor): the hosts hand their streams over

  TextOut& operator<<(std::string_view text) {
    sink_(text);
    return *this;
  }
  TextOut& operator<<(const char* text) { return *this << std::string_view(text); }
  TextOut& operator<<(const std::string& text) { return *this << std::string_view(text); }
  TextOut& operator<<(char c) { return *this << std::string_view(&c, 1); }
  template <typename Number,
            typename = std::enable_if_t<std::is_integral_v<Number> && !std::is_same_v<Number, char> &&
                                        !std::is_same_v<Number, bool>>>
  TextOut& operator<<(Number number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return *this << std::string_view(digits, static_cast<size_t>(end - digits));
  }

 private:
  std::function<void(std::string_view)> sink_;
};

}  // namespace hosts
