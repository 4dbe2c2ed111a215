#pragma once
// What an operating system call answered, in the kinds the callers tell apart, with the system's
// own code kept for a message. The emulated DOS turns the kinds into its error numbers
// (DosFiles::FromError) and the hosts print the message: each system's implementation maps its
// codes to these kinds once, and neither the PC nor a host reads a system's codes.
#include <string>

namespace pc::os {

enum class ErrorKind {
  None,
  NotFound,       // no entry of that name
  NotADirectory,  // a part of the path that should be a directory is not
  TooManyOpen,    // the process or the system has no descriptor left
  Denied,         // the permissions forbid it
  Refused,        // not a file that can be used so: read-only medium, a directory, a device
  BadHandle,      // not an open file
  Exists,         // the name is taken
  Other,          // anything else, a failing disk for one
};

struct Error {
  ErrorKind kind = ErrorKind::None;
  int native = 0;  // the system's own code, for Describe
  explicit operator bool() const { return kind != ErrorKind::None; }
};

// The system's own words for the error ("No such file or directory").
std::string Describe(const Error& error);

}  // namespace pc::os
