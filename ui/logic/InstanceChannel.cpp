/*
 * Lets one process hold a name and passes a later start's arguments to it over a local stream
 * socket. TInstanceLock binds the name; when Acquire reports another holder, SendToFirstInstance
 * connects to it, checks its user, sends the encoded message and waits for the answer byte. The
 * connection retries and the poll waits count against one deadline. EncodeArguments and
 * DecodeArguments apply the same layout and bounds, so they have to change together.
 */
#include "ui/logic/InstanceChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

constexpr std::string_view kMagic = "TLA1";

// Shifting gives the low byte first whatever the machine's own byte order: 258 becomes 02 01 00
// 00.
void PutU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool GetU32(std::string_view bytes, size_t& at, uint32_t& value) {
  // at must not lie beyond the end, or this unsigned subtraction would wrap to a huge count. On
  // false, at and value are left unchanged.
  if (bytes.size() - at < 4) return false;
  value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  at += 4;
  return true;
}

// The abstract address of a name (sun_path[0] stays 0); false when the name does not fit.
bool MakeAddress(const std::string& name, sockaddr_un& address, socklen_t& length) {
  // The + 1 is the leading 0 byte that marks an abstract name. No terminator is needed, because
  // the address length tells where the name ends.
  if (name.empty() || name.size() + 1 > sizeof(address.sun_path)) return false;
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  // Every byte within the length belongs to an abstract name, zeros included. Passing the size of
  // the whole structure would therefore name a different socket.
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return true;
}

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as waiting without end.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

std::string InstanceName(const std::filesystem::path& programFolder) {
  std::error_code ec;
  // Resolves links and dots so that one folder reached by different paths gives one name. If that
  // fails, the path is only tidied as text.
  std::filesystem::path folder = std::filesystem::weakly_canonical(programFolder, ec);
  if (ec) folder = programFolder.lexically_normal();
  // FNV-1a, 64 bits: the folder only has to give a short, stable, distinct name.
  uint64_t hash = 1469598103934665603ull;
  for (char c : folder.string()) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string(kInstanceMutexName) + "-" + std::to_string(::getuid()) + "-" + hex;
}

std::string EncodeArguments(const std::vector<std::string>& args) {
  if (args.size() > kMaxForwardedArguments) throw std::length_error("too many arguments to forward");
  std::string out(kMagic);
  PutU32(out, static_cast<uint32_t>(args.size()));
  for (const std::string& arg : args) {
    if (arg.size() > kMaxForwardedArgumentBytes) throw std::length_error("an argument is too long to forward");
    PutU32(out, static_cast<uint32_t>(arg.size()));
    out += arg;
  }
  if (out.size() > kMaxForwardedMessageBytes) throw std::length_error("the arguments are too long to forward");
  return out;
}

TDecodeResult DecodeArguments(std::string_view bytes, std::vector<std::string>& args) {
  if (bytes.size() > kMaxForwardedMessageBytes) return TDecodeResult::Invalid;
  // Only as much of the mark as has arrived is compared: "TL" still asks for more, while "TX" is
  // Invalid at once.
  const size_t head = std::min(bytes.size(), kMagic.size());
  if (bytes.substr(0, head) != kMagic.substr(0, head)) return TDecodeResult::Invalid;
  size_t at = kMagic.size();
  if (bytes.size() < at) return TDecodeResult::NeedMore;
  uint32_t count = 0;
  if (!GetU32(bytes, at, count)) return TDecodeResult::NeedMore;
  if (count > kMaxForwardedArguments) return TDecodeResult::Invalid;
  // Collected apart so that args changes only on Complete. Each call reads from the first byte
  // again, so the caller must pass everything received so far, not just the newest piece.
  std::vector<std::string> read;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t length = 0;
    if (!GetU32(bytes, at, length)) return TDecodeResult::NeedMore;
    if (length > kMaxForwardedArgumentBytes) return TDecodeResult::Invalid;
    if (bytes.size() - at < length) return TDecodeResult::NeedMore;
    read.emplace_back(bytes.substr(at, length));
    at += length;
  }
  if (at != bytes.size()) return TDecodeResult::Invalid;
  args = std::move(read);
  return TDecodeResult::Complete;
}

std::vector<std::string> AbsoluteArguments(const std::vector<std::string>& args,
                                           const std::filesystem::path& currentFolder) {
  std::vector<std::string> out;
  out.reserve(args.size());
  for (const std::string& arg : args) {
    // Joined to currentFolder, an empty argument would turn into the folder itself, so it is
    // dropped. "../b.pdf" against /work/a becomes /work/b.pdf.
    if (arg.empty()) continue;
    std::filesystem::path path(arg);
    out.push_back((path.is_absolute() ? path : currentFolder / path).lexically_normal().string());
  }
  return out;
}

TInstanceLock::~TInstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool TInstanceLock::Acquire() {
  if (fd_ >= 0) return true;
  sockaddr_un address;
  socklen_t length = 0;
  if (!MakeAddress(name_, address, length)) throw std::system_error(ENAMETOOLONG, std::generic_category(), name_);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    // Saved first, because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    // Only this error means that the name is held; the others are raised so that they are not
    // mistaken for a running instance.
    if (error == EADDRINUSE) return false;
    throw std::system_error(error, std::generic_category(), "bind");
  }
  if (::listen(fd, 8) != 0) {
    const int error = errno;
    ::close(fd);
    throw std::system_error(error, std::generic_category(), "listen");
  }
  fd_ = fd;
  return true;
}

// The destructor no longer closes the socket after this, and Held turns false. A later Acquire
// would try to bind again and find the name in use for as long as the socket stays open.
int TInstanceLock::TakeSocket() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool PeerIsThisUser(int socket) {
  ucred peer{};
  socklen_t size = sizeof peer;
  // The kernel supplies the peer's user id, so the peer does not state it itself. When it cannot
  // be read, the peer counts as another user.
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) return false;
  return peer.uid == ::getuid();
}

namespace {

// A connected socket to the holder of `name`, or -1 when none answers before the deadline.
int ConnectToHolder(const std::string& name, Clock::time_point deadline) {
  sockaddr_un address;
  socklen_t length = 0;
  if (!MakeAddress(name, address, length)) return -1;
  // The holder binds before it listens: a refused connection in between is tried again.
  while (true) {
    // Each try gets a new socket, since one whose connect failed cannot be relied on for another.
    // The deadline is checked after the try, so even a zero timeout makes one attempt.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) return fd;
    ::close(fd);
    if (MillisecondsLeft(deadline) == 0) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

bool HolderIsThisUser(const std::string& name, std::chrono::milliseconds timeout) {
  const int fd = ConnectToHolder(name, Clock::now() + timeout);
  if (fd < 0) return true;  // nobody to distrust
  const bool mine = PeerIsThisUser(fd);
  ::close(fd);
  return mine;
}

TForwardResult SendToFirstInstance(const std::string& name, const std::vector<std::string>& args,
                                   std::chrono::milliseconds timeout) {
  std::string message;
  try {
    message = EncodeArguments(args);
  } catch (const std::length_error&) {
    return TForwardResult::NotDelivered;
  }
  const Clock::time_point deadline = Clock::now() + timeout;
  const int fd = ConnectToHolder(name, deadline);
  if (fd < 0) return TForwardResult::NotDelivered;
  if (!PeerIsThisUser(fd)) {
    ::close(fd);
    return TForwardResult::ForeignHolder;
  }

  bool delivered = false;
  size_t sent = 0;
  while (sent < message.size()) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, MillisecondsLeft(deadline)) <= 0) break;
    // send may take only part of the message, so the loop goes on from sent. MSG_NOSIGNAL makes a
    // peer that has closed an error here instead of a SIGPIPE that would end this process.
    const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  if (sent == message.size()) {
    pollfd p{fd, POLLIN, 0};
    char answer = 0;
    // A timeout, a closed connection or any byte other than 1 counts as not delivered, even though
    // the whole message has been sent by then.
    if (::poll(&p, 1, MillisecondsLeft(deadline)) > 0 && ::recv(fd, &answer, 1, 0) == 1) delivered = answer == 1;
  }
  ::close(fd);
  return delivered ? TForwardResult::Delivered : TForwardResult::NotDelivered;
}
