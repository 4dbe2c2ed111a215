#include "hosts/common/recorder.h"

#include <chrono>
#include <ctime>
#include <exception>

#include "hosts/common/content_hash.h"
#include "platform/mouse_driver_emu.h"
#include "version.h"

namespace hosts {

namespace {

// The date and time in UTC, as ISO 8601 writes it.
std::string UtcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
#if defined(_WIN32)
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

const char* ButtonName(uint16_t bit) {
  switch (bit) {
    case 1:
      return "left";
    case 2:
      return "right";
    default:
      return "middle";
  }
}

const char* StopLine(StopRequest request) {
  switch (request) {
    case StopRequest::Interrupt:
      return "stop interrupt";
    case StopRequest::Terminate:
      return "stop terminate";
    case StopRequest::HangUp:
      return "stop hangup";
    case StopRequest::WindowClosed:
    case StopRequest::None:
      break;
  }
  return "stop";
}

}  // namespace

bool Recorder::Begin(const std::filesystem::path& file, const RecordingStart& start, ErrorText& error) {
  file_ = file;
  const std::filesystem::path folder =
      file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  directory_.emplace(folder);
  if (const pc::os::Error e = replacement_.Begin(*directory_, file.filename().string(), {})) {
    error = file.string() + ": " + pc::os::Describe(e);
    return false;
  }
  Head(start);
  return true;
}

void Recorder::BeginInMemory(const RecordingStart& start) {
  // The game directory's digest reads every picture, which would only delay the first frame:
  // a recording kept in memory has its first lines made when it is asked for.
  inMemory_ = true;
  start_ = start;
}

std::string Recorder::SoFar() const {
  if (!inMemory_) return text_;
  Recorder head;
  head.inMemory_ = true;
  head.Head(start_);
  return head.text_ + text_;
}

void Recorder::Head(const RecordingStart& start) {
  Write("# VORTELLAN " + std::string(vortellan::kVersion) + ", a game recorded by the " + start.Host + "\n");
  Write("# date: " + UtcNow() + "\n");
  Write("# host: " + start.Host + "\n");
  Write(std::string("# game directory: ") + GameDirectoryHash(start.GameDirectory) + "\n");
  if (start.NoMouse) Write("nomouse\n");
  if (start.HeapBytes) Write("heap " + std::to_string(*start.HeapBytes) + "\n");
  // Each step at the very poll the program got it.
  Write("spacing 0\n");
}

void Recorder::Write(const std::string& text) {
  if (!Active() || writeError_) return;
  text_ += text;
  if (!inMemory_) writeError_ = replacement_.Write(text.data(), text.size());
}

void Recorder::Step(uint64_t poll, const std::string& line) {
  if (poll > lastPoll_) Write("wait " + std::to_string(poll - lastPoll_) + "\n");
  lastPoll_ = poll;
  Write(line + "\n");
}

void Recorder::Key(uint64_t poll, pc::PcKey key, bool down) {
  const std::string_view name = pc::KeyNameOf(key);
  if (name.empty()) return;  // no key of the scripts' keyboard, and none the program knows
  Step(poll, std::string(down ? "down " : "up ") + std::string(name));
}

void Recorder::Mouse(uint64_t poll, int beforeX, int beforeY, uint16_t beforeButtons, int afterX, int afterY,
                     uint16_t afterButtons) {
  if (afterX != beforeX || afterY != beforeY)
    Step(poll,
         "move " + std::to_string(pc::MouseDriverEmu::PixelFromUnits(afterX)) + " " + std::to_string(afterY));
  for (const uint16_t bit : {uint16_t{1}, uint16_t{2}, uint16_t{4}}) {
    if ((beforeButtons & bit) == (afterButtons & bit)) continue;
    Step(poll, std::string((afterButtons & bit) ? "press " : "release ") + ButtonName(bit));
  }
}

void Recorder::Shot(uint64_t poll, const std::string& file, const pc::Machine& machine) {
  Step(poll, "shot " + file);
  Step(poll, "expect-screen " + ScreenHash(machine));
}

void Recorder::Stop(uint64_t poll, StopRequest request) { Step(poll, StopLine(request)); }

bool Recorder::End(const pc::Machine& machine, ErrorText& error) {
  if (!Active()) return true;
  if (inMemory_) return true;
  // A replay waits for the program's end before it looks.
  Write("end\n");
  Write("expect-screen " + ScreenHash(machine) + "\n");
  if (const auto handOff = FileHash(machine.options.directory / "mission.bat"))
    Write("expect-file mission.bat " + *handOff + "\n");
  if (writeError_) {
    error = file_.string() + ": " + pc::os::Describe(writeError_);
    replacement_.Abandon();
    return false;
  }
  if (const pc::os::ReplaceFailure failure = replacement_.Commit()) {
    error = file_.string() + ": " + pc::os::Describe(failure.error);
    return false;
  }
  return true;
}

void RecordingHost::Poll(pc::Machine& machine) {
  // A stop unwinds through the host's poll as the program quits; what the host delivered before
  // it, and the stop itself, are recorded on the way out all the same.
  struct Watch {
    RecordingHost& host;
    pc::Machine& machine;
    const uint64_t poll = machine.polls;
    const int x = machine.mouse.X(), y = machine.mouse.Y();
    const uint16_t buttons = machine.mouse.Buttons();
    ~Watch() {
      host.recorder_.Mouse(poll, x, y, buttons, machine.mouse.X(), machine.mouse.Y(),
                           machine.mouse.Buttons());
      if (!host.stopRecorded_ && host.inner_.Stopped() != StopRequest::None) {
        host.stopRecorded_ = true;
        host.recorder_.Stop(poll, host.inner_.Stopped());
      }
    }
  } watch{*this, machine};
  inner_.Poll(machine);
}

void RecordingHost::KeySent(pc::Machine& machine, pc::PcKey key, bool down) {
  recorder_.Key(machine.polls, key, down);
  inner_.KeySent(machine, key, down);
}

}  // namespace hosts
