// Files on Windows: handles and wide names. The directory is held open, and every name is one
// entry under the path the held directory has at that moment (renamed, it is followed as a
// descriptor follows it on POSIX), matched letter for letter as POSIX matches it: the DOS files
// match letter case themselves, so a file keeps the case it had, and a short 8.3 name never
// stands for a long one.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/windows_text.h"

namespace pc::os {

namespace {

ErrorKind KindOf(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS:
      return ErrorKind::None;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:  // no file can have that name here
    case ERROR_BAD_PATHNAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ErrorKind::NotFound;
    case ERROR_DIRECTORY:
      return ErrorKind::NotADirectory;
    case ERROR_TOO_MANY_OPEN_FILES:
      return ErrorKind::TooManyOpen;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
      return ErrorKind::Denied;
    case ERROR_WRITE_PROTECT:
    case ERROR_NOT_READY:
    case ERROR_BAD_DEVICE:
      return ErrorKind::Refused;
    case ERROR_INVALID_HANDLE:
      return ErrorKind::BadHandle;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return ErrorKind::Exists;
    default:
      return ErrorKind::Other;
  }
}

Error Failed(DWORD code) { return Error{KindOf(code), static_cast<int>(code)}; }
Error LastError() { return Failed(GetLastError()); }
// What POSIX answers for a FIFO or a device opened as a file.
Error NotAFile() { return Error{ErrorKind::Refused, ERROR_ACCESS_DENIED}; }

// A FILETIME counts 100-nanosecond steps from 1601, 11644473600 seconds before 1970; a
// FILE_BASIC_INFO time is the same count in one number.
int64_t UnixNs(int64_t ticks) { return (ticks - INT64_C(116444736000000000)) * 100; }
int64_t UnixNs(const FILETIME& time) {
  return UnixNs(
      static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime));
}

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
intptr_t Kept(HANDLE handle) { return reinterpret_cast<intptr_t>(handle); }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The name of one entry as a wide string; false for a name no entry can have: empty, a path,
// an alternate data stream, a wildcard, an invalid UTF-8 sequence.
bool EntryName(std::string_view name, std::wstring& wide) {
  if (name.empty() || !Widen(name, wide)) return false;
  for (const wchar_t c : wide)
    if (c < 32 || std::wcschr(L"\\/:*?\"<>|", c)) return false;
  return true;
}

// The kinds of entry that matter here, from the attributes and the reparse tag: a symbolic
// link or a junction is a link; other reparse points (a cloud placeholder) are what they hold.
EntryKind KindOfEntry(DWORD attributes, DWORD reparseTag) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      (reparseTag == IO_REPARSE_TAG_SYMLINK || reparseTag == IO_REPARSE_TAG_MOUNT_POINT))
    return EntryKind::Other;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Directory : EntryKind::Regular;
}

// A read-only file reads as POSIX's r--, any other as rw-, for owner, group and others.
uint32_t PermissionsOf(DWORD attributes) {
  const uint32_t read = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0555 : 0444;
  return (attributes & FILE_ATTRIBUTE_READONLY) ? read : read | 0222;
}

// The entry of exactly that name under the full path, found without opening it.
Error FindEntry(const std::wstring& full, const std::wstring& name, WIN32_FIND_DATAW& data) {
  const HANDLE find =
      FindFirstFileExW(full.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return LastError();
  FindClose(find);
  // Found by another letter case, or by its short name: not an entry of this name.
  if (name != data.cFileName) return Failed(ERROR_FILE_NOT_FOUND);
  return {};
}

// The attributes and times of an open file. Not GetFileInformationByHandle: that one also asks
// for the volume's serial number, a round trip to the mount manager under wine, for each file.
bool BasicInfo(HANDLE file, FILE_BASIC_INFO& basic) {
  return GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic);
}

// Whether a handle opened from a name leads to a file on a disk, not a directory or a device.
bool RegularFile(HANDLE file) {
  if (GetFileType(file) != FILE_TYPE_DISK) return false;
  FILE_BASIC_INFO basic{};
  return BasicInfo(file, basic) && !(basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

Error SetReadOnly(HANDLE file, bool readOnly) {
  FILE_BASIC_INFO basic{};
  if (!BasicInfo(file, basic)) return LastError();
  DWORD attributes = basic.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL);
  attributes = readOnly ? attributes | FILE_ATTRIBUTE_READONLY : attributes & ~FILE_ATTRIBUTE_READONLY;
  if (attributes == basic.FileAttributes) return {};
  basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  if (!SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic)) return LastError();
  return {};
}

}  // namespace

std::string Describe(const Error& error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(error.native), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length > 0 ? Narrow(std::wstring_view(text, length)) : std::string();
  LocalFree(text);
  // One line without its full stop, as the C library's messages are.
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  return message.empty() ? "Windows error " + std::to_string(error.native) : message;
}

// ---- File -------------------------------------------------------------------------------------

File::~File() { (void)Close(); }

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    (void)Close();
    handle_ = other.handle_;
    other.handle_ = kNone;
  }
  return *this;
}

Error File::Read(void* buffer, size_t bytes, size_t& got) {
  got = 0;
  DWORD n = 0;
  const DWORD want = bytes > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes);
  if (!ReadFile(Handle(handle_), buffer, want, &n, nullptr)) {
    const DWORD code = GetLastError();
    return code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE ? Error{} : Failed(code);
  }
  got = n;
  return {};
}

Error File::Write(const void* data, size_t bytes, size_t& wrote) {
  wrote = 0;
  DWORD n = 0;
  const DWORD want = bytes > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes);
  if (!WriteFile(Handle(handle_), data, want, &n, nullptr)) return LastError();
  // Nothing taken and no reason given: the disk is as good as full.
  if (n == 0 && bytes > 0) return Failed(ERROR_WRITE_FAULT);
  wrote = n;
  return {};
}

Error File::Seek(int64_t position) {
  LARGE_INTEGER to{};
  to.QuadPart = position;
  return SetFilePointerEx(Handle(handle_), to, nullptr, FILE_BEGIN) ? Error{} : LastError();
}

Error File::Flush() { return FlushFileBuffers(Handle(handle_)) ? Error{} : LastError(); }

// Windows keeps one bit of them: the owner's write permission, as the read-only attribute.
Error File::SetPermissions(uint32_t permissions) {
  return SetReadOnly(Handle(handle_), !(permissions & 0200));
}

Error File::Close() {
  if (handle_ == kNone) return {};
  const HANDLE handle = Handle(handle_);
  handle_ = kNone;
  return CloseHandle(handle) ? Error{} : LastError();
}

// ---- Directory --------------------------------------------------------------------------------

namespace {

// Where the held directory is now, as a path no name is reinterpreted in (\\?\C:\...): a
// device's name, a trailing dot or space, stay what they are.
bool FinalPath(intptr_t held, std::wstring& path) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(Handle(held), buffer.data(), static_cast<DWORD>(buffer.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return false;
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.resize(n + 1);
  }
  if (!buffer.empty() && buffer.back() != L'\\') buffer += L'\\';
  path = std::move(buffer);
  return true;
}

}  // namespace

Directory::Directory(std::filesystem::path path) : path_(std::move(path)) {}

Directory::~Directory() {
  if (held_ >= 0) CloseHandle(Handle(held_));
}

Error Directory::Hold() {
  if (held_ >= 0) return {};
  // Shared every way: others may rename or remove it meanwhile, as on POSIX.
  const HANDLE handle = CreateFileW(path_.native().c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                    kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  FILE_BASIC_INFO basic{};
  if (!BasicInfo(handle, basic) || !(basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(handle);
    return Failed(ERROR_DIRECTORY);
  }
  held_ = Kept(handle);
  return {};
}

namespace {

// The full path of one entry of the held directory, or the error its name gives.
Error Full(intptr_t held, std::string_view name, std::wstring& wide, std::wstring& full) {
  if (held < 0) return Failed(ERROR_INVALID_HANDLE);
  if (!EntryName(name, wide)) return Failed(ERROR_INVALID_NAME);
  if (!FinalPath(held, full)) return LastError();
  full += wide;
  return {};
}

}  // namespace

Error Directory::Lookup(std::string_view name, EntryInfo& info, bool follow) {
  info = {};
  std::wstring wide, full;
  if (const Error e = Full(held_, name, wide, full)) return e;
  // A device's name is there in every directory, and is no file.
  if (DeviceName(wide)) return {};
  WIN32_FIND_DATAW data{};
  if (const Error e = FindEntry(full, wide, data)) return e;
  info.kind = KindOfEntry(data.dwFileAttributes, data.dwReserved0);
  info.permissions = PermissionsOf(data.dwFileAttributes);
  info.modified_ns = UnixNs(data.ftLastWriteTime);
  if (!follow || !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return {};
  const HANDLE file = CreateFileW(full.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  FILE_BASIC_INFO target{};
  const bool known = BasicInfo(file, target);
  const bool disk = GetFileType(file) == FILE_TYPE_DISK;
  const Error e = known ? Error{} : LastError();
  CloseHandle(file);
  if (e) return e;
  info.kind = !disk ? EntryKind::Other : KindOfEntry(target.FileAttributes, 0);
  info.permissions = PermissionsOf(target.FileAttributes);
  info.modified_ns = UnixNs(target.LastWriteTime.QuadPart);
  return {};
}

bool Directory::MayWrite(std::string_view name) {
  EntryInfo info;
  if (Lookup(name, info, true) || info.kind != EntryKind::Regular || !(info.permissions & 0200)) return false;
  // What the attribute does not say: the file's access list, a lock on it.
  std::wstring wide, full;
  if (Full(held_, name, wide, full)) return false;
  const HANDLE file =
      CreateFileW(full.c_str(), FILE_WRITE_DATA, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

void Directory::List(const std::function<bool(std::string_view)>& visit) {
  std::wstring full;
  if (held_ < 0 || !FinalPath(held_, full)) return;
  full += L'*';
  WIN32_FIND_DATAW data{};
  const HANDLE find = FindFirstFileExW(full.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!visit(Narrow(data.cFileName))) break;
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

Error Directory::OpenForReading(std::string_view name, File& file, int64_t& size) {
  std::wstring wide, full;
  if (const Error e = Full(held_, name, wide, full)) return e;
  if (DeviceName(wide)) return NotAFile();
  WIN32_FIND_DATAW data{};
  if (const Error e = FindEntry(full, wide, data)) return e;
  if (KindOfEntry(data.dwFileAttributes, data.dwReserved0) == EntryKind::Directory) return NotAFile();
  // Shared every way, so that others may rename or remove it meanwhile, as on POSIX.
  const HANDLE handle = CreateFileW(full.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A link to a directory opens as a directory does: not at all.
    return code == ERROR_ACCESS_DENIED && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? NotAFile()
                                                                                             : Failed(code);
  }
  LARGE_INTEGER length{};
  if (!RegularFile(handle) || !GetFileSizeEx(handle, &length)) {
    CloseHandle(handle);
    return NotAFile();
  }
  file = File();
  file.handle_ = Kept(handle);
  size = length.QuadPart;
  return {};
}

Error Directory::CreateNew(std::string_view name, File& file) {
  std::wstring wide, full;
  if (const Error e = Full(held_, name, wide, full)) return e;
  if (DeviceName(wide)) return NotAFile();
  // A link of that name is an entry like any other: the name is taken.
  const HANDLE handle =
      CreateFileW(full.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  file = File();
  file.handle_ = Kept(handle);
  return {};
}

// The entry renamed, never what a link of the new name leads to: a link there is replaced as
// any file is, and the rename is on the disk when the call returns.
Error Directory::Rename(std::string_view from, std::string_view to) {
  std::wstring fromWide, fromFull, toWide, toFull;
  if (const Error e = Full(held_, from, fromWide, fromFull)) return e;
  if (const Error e = Full(held_, to, toWide, toFull)) return e;
  if (DeviceName(toWide)) return NotAFile();
  if (!MoveFileExW(fromFull.c_str(), toFull.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return LastError();
  return {};
}

Error Directory::Remove(std::string_view name) {
  std::wstring wide, full;
  if (const Error e = Full(held_, name, wide, full)) return e;
  return DeleteFileW(full.c_str()) ? Error{} : LastError();
}

// The rename was written through to the disk already (MOVEFILE_WRITE_THROUGH).
Error Directory::Flush() { return held_ < 0 ? Failed(ERROR_INVALID_HANDLE) : Error{}; }

Error NotOpenError() { return Failed(ERROR_INVALID_HANDLE); }

// ---- The process ------------------------------------------------------------------------------

unsigned long ProcessNumber() { return GetCurrentProcessId(); }

bool ProcessRunning(unsigned long number) {
  if (number == 0 || number > MAXDWORD) return false;
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(number));
  if (!process) {
    // Another user's process is there but not ours to ask about; a number that names no
    // process is an invalid parameter.
    return GetLastError() == ERROR_ACCESS_DENIED;
  }
  // A process that has ended stays openable while anyone holds a handle to it.
  DWORD code = 0;
  const bool running = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

namespace {

int64_t NowNs() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return UnixNs(now);
}

// Taken as the program is loaded, before any of its own files can have been made.
const int64_t processStartNs = NowNs();

}  // namespace

int64_t ProcessStartNs() { return processStartNs; }

bool MayRead(const std::filesystem::path& path) {
  const HANDLE handle = CreateFileW(path.native().c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  return true;
}

bool MayWrite(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.native().c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (attributes & FILE_ATTRIBUTE_READONLY) return false;
    const HANDLE file =
        CreateFileW(path.native().c_str(), FILE_WRITE_DATA, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
  }
  // A directory's read-only attribute means nothing, and its access list is hard to read: a
  // file made in it, and gone again at its close, says whether entries can be made there.
  std::wstring probe = path.native();
  if (!probe.empty() && probe.back() != L'\\' && probe.back() != L'/') probe += L'\\';
  probe += L".vortellan-probe." + std::to_wstring(GetCurrentProcessId());
  const HANDLE file =
      CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

std::FILE* CreateNewStream(const std::filesystem::path& path, uint32_t permissions, Error& error) {
  error = {};
  if (DeviceName(path.filename().native())) {
    error = NotAFile();
    return nullptr;
  }
  const DWORD attributes = (permissions & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
  const HANDLE handle = CreateFileW(path.native().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, attributes | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = LastError();
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  std::FILE* stream = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
  if (!stream) {
    error = Failed(ERROR_TOO_MANY_OPEN_FILES);
    if (fd >= 0)
      _close(fd);
    else
      CloseHandle(handle);
    DeleteFileW(path.native().c_str());
  }
  return stream;
}

std::FILE* OpenStreamForReading(const std::filesystem::path& path) {
  return _wfopen(path.native().c_str(), L"rb");
}

void FillClosedStandardStreams() {
  // A GUI program starts with no standard streams at all, and a console one may be given
  // closed ones: the C runtime's descriptors 0 to 2 are then not open.
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) != -1) continue;
    const int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (opened >= 0 && opened != fd) {
      _dup2(opened, fd);
      _close(opened);
    }
  }
}

std::filesystem::path ExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), n));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace pc::os
