#pragma once
// One TurnleafMaker per user and program folder. The first start holds a listening socket in Linux's
// abstract socket namespace, named after the program's mutex "Vemra", the user id and the program
// folder (the working folder Temp/, data.cfg and config.cfg belong to one program folder, and a test
// run gets a folder of its own); binding is atomic and the kernel frees the name when the holder ends,
// however it ends. A later start connects to it, hands over its arguments and ends.
//
// The message: "TLA1", the number of arguments, then each argument as its length and its bytes
// (lengths as 4-byte little-endian numbers). The running program answers one byte 1 when it has
// taken the message.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

constexpr const char* kInstanceMutexName = "Vemra";

// Bounds of one message; a message beyond them is refused by both sides.
constexpr size_t kMaxForwardedArguments = 64;
constexpr size_t kMaxForwardedArgumentBytes = 16 * 1024;
constexpr size_t kMaxForwardedMessageBytes = 64 * 1024;

// "Vemra-<uid>-<16 hexadecimal digits of a hash of the program folder>".
std::string InstanceName(const std::filesystem::path& programFolder);

// The message for these arguments; raises std::length_error beyond the bounds.
std::string EncodeArguments(const std::vector<std::string>& args);

enum class TDecodeResult { NeedMore, Complete, Invalid };
// Reads a message from the bytes received so far. Complete fills args; bytes after the message make
// it Invalid, as does anything beyond the bounds.
TDecodeResult DecodeArguments(std::string_view bytes, std::vector<std::string>& args);

// The arguments as the running program must see them: the second start runs in a folder of its own,
// so every argument (each names a file) becomes an absolute path against `currentFolder`.
std::vector<std::string> AbsoluteArguments(const std::vector<std::string>& args,
                                           const std::filesystem::path& currentFolder);

// The listening socket of the first start.
class TInstanceLock {
 public:
  explicit TInstanceLock(std::string name) : name_(std::move(name)) {}
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;

  // True when this process now holds the name (and listens on it); false when another process holds
  // it. Raises std::system_error when no socket can be made at all.
  bool Acquire();
  bool Held() const { return fd_ >= 0; }
  // Hands the listening socket to its server (which closes it from then on); -1 when not held.
  int TakeSocket();

 private:
  std::string name_;
  int fd_ = -1;
};

// True when the process at the other end of a connected local socket runs as this user. Abstract
// socket names carry no file permissions, so both ends check who they talk to.
bool PeerIsThisUser(int socket);

enum class TForwardResult { Delivered, NotDelivered, ForeignHolder };
// The second start's side: connects to the running program, sends the arguments and waits for the
// answer, all within `timeout`. ForeignHolder: the name is held by a process of another user, which is
// sent nothing.
TForwardResult SendToFirstInstance(const std::string& name, const std::vector<std::string>& args,
                                   std::chrono::milliseconds timeout);
// Connects to the holder only to learn whether it runs as this user (true) or as another one (false,
// also sent nothing).
bool HolderIsThisUser(const std::string& name, std::chrono::milliseconds timeout);
