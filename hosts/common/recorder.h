#pragma once
// A player's game written down as it happens, in the scripted host's language, so that
// vortellan-headless plays it again to the same end: the machine lines first, then every key
// going down and up, every pointer move and button change, each at the poll the program got it
// (a wait before it counts the polls since the step before, with steps spaced 0 polls apart),
// a shot and the screen's digest at each screenshot the player took, the player's stop, and at
// the end the screen's digest and the hand-off file's.
//
// Pointer moves are written only at the polls where the program could see them (where the
// mouse driver's state changed), not for every event of the desktop, so a minute of play is a
// few kilobytes. The file is written beside its name as the game goes and put in place, whole,
// when the recording ends, however the game ended.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "hosts/common/error_text.h"
#include "hosts/common/paced_host.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/os/files.h"
#include "platform/os/replace.h"

namespace hosts {

// What the first lines of a recording say about where it was made.
struct RecordingStart {
  std::string Host;  // "window host", "web host"
  std::filesystem::path GameDirectory;
  bool NoMouse = false;
  std::optional<uint32_t> HeapBytes;  // when not the default
};

class Recorder {
 public:
  Recorder() = default;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Starts the recording that will stand at file; false, with the reason, when it cannot.
  bool Begin(const std::filesystem::path& file, const RecordingStart& start, ErrorText& error);
  // The same kept only in memory, for a problem report to carry the game so far.
  void BeginInMemory(const RecordingStart& start);
  bool Active() const { return inMemory_ || replacement_.Active(); }

  // At poll: a key went down or up; the mouse driver's state changed from before to after.
  void Key(uint64_t poll, pc::PcKey key, bool down);
  void Mouse(uint64_t poll, int beforeX, int beforeY, uint16_t beforeButtons, int afterX, int afterY,
             uint16_t afterButtons);
  // The player took a screenshot, which a replay writes as file (a name, without spaces).
  void Shot(uint64_t poll, const std::string& file, const pc::Machine& machine);
  // The player ended the game from outside.
  void Stop(uint64_t poll, StopRequest request);
  // The program has ended: its last screen and its hand-off file, then the file put in place.
  bool End(const pc::Machine& machine, ErrorText& error);
  // The recording as it stands so far (for a problem report).
  std::string SoFar() const;
  const std::filesystem::path& File() const { return file_; }

 private:
  void Step(uint64_t poll, const std::string& line);
  void Head(const RecordingStart& start);
  void Write(const std::string& text);

  std::filesystem::path file_;
  std::optional<pc::os::Directory> directory_;
  pc::os::Replacement replacement_;
  uint64_t lastPoll_ = 0;
  std::string text_;  // what is written, kept for a report (a few kilobytes a minute)
  pc::os::Error writeError_;
  bool inMemory_ = false;
  RecordingStart start_;  // kept in memory: its first lines are written when asked for
};

// Puts a recorder between a paced host and the machine: every key the host sends and every
// change of the mouse driver the host makes at a poll is recorded, and so is the host's stop.
class RecordingHost : public pc::Host {
 public:
  RecordingHost(PacedHost& inner, Recorder& recorder) : inner_(inner), recorder_(recorder) {}
  void Poll(pc::Machine& machine) override;
  void VideoModeChanged(pc::Machine& machine, uint8_t mode) override {
    inner_.VideoModeChanged(machine, mode);
  }
  void KeySent(pc::Machine& machine, pc::PcKey key, bool down) override;

 private:
  PacedHost& inner_;
  Recorder& recorder_;
  bool stopRecorded_ = false;
};

}  // namespace hosts
