#include "ui/logic/InstanceChannel.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "test_env.h"

namespace {

std::string TestName(const char* tag) { return std::string("tl-test-") + tag + "-" + std::to_string(::getpid()); }

}  // namespace

TEST(InstanceChannel, NameCarriesTheMutexTheUserAndTheProgramFolder) {
  testenv::TempDir a, b;
  const std::string name = InstanceName(a.path());
  EXPECT_TRUE(name.starts_with("Vemra-" + std::to_string(::getuid()) + "-")) << name;
  EXPECT_EQ(name, InstanceName(a.path() / "."));
  EXPECT_NE(name, InstanceName(b.path()));
  EXPECT_LT(name.size(), 100u);
}

TEST(InstanceChannel, MessagesRoundTripAndEveryPrefixNeedsMore) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"/home/u/book one.vq"}, {"a", "", "ünïcødé/ß.vq", std::string(5000, 'x')}};
  for (const auto& args : cases) {
    const std::string message = EncodeArguments(args);
    std::vector<std::string> read{"left over"};
    EXPECT_EQ(DecodeArguments(message, read), TDecodeResult::Complete);
    EXPECT_EQ(read, args);
    for (size_t cut = 0; cut < message.size(); ++cut)
      ASSERT_EQ(DecodeArguments(std::string_view(message).substr(0, cut), read), TDecodeResult::NeedMore) << cut;
  }
}

TEST(InstanceChannel, HostileMessagesAreRefused) {
  std::vector<std::string> read;
  const std::string good = EncodeArguments({"x.vq"});
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string hugeCount = "TLA1";
  hugeCount += std::string("\xff\xff\xff\x7f", 4);
  std::string hugeLength = "TLA1";
  hugeLength += std::string("\x01\x00\x00\x00", 4) + std::string("\xff\xff\xff\xff", 4);
  const Case cases[] = {
      {"wrong magic", "XYZ1" + good.substr(4)},
      {"trailing bytes", good + "!"},
      {"too many arguments", hugeCount},
      {"argument too long", hugeLength},
      {"message too long", "TLA1" + std::string(kMaxForwardedMessageBytes, '\0')},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeArguments(c.bytes, read), TDecodeResult::Invalid) << c.what;
  EXPECT_THROW(EncodeArguments(std::vector<std::string>(kMaxForwardedArguments + 1, "a")), std::length_error);
  EXPECT_THROW(EncodeArguments({std::string(kMaxForwardedArgumentBytes + 1, 'a')}), std::length_error);
}

TEST(InstanceChannel, ArgumentsBecomeAbsoluteAgainstTheStartingFolder) {
  EXPECT_EQ(AbsoluteArguments({"some.vq", "../b/c.vq", "/abs/d.vq", ""}, "/home/u/docs"),
            (std::vector<std::string>{"/home/u/docs/some.vq", "/home/u/b/c.vq", "/abs/d.vq"}));
}

TEST(InstanceChannel, OnlyOneHolderAtATimeAndTheNameIsFreedWithIt) {
  const std::string name = TestName("lock");
  auto first = std::make_unique<TInstanceLock>(name);
  ASSERT_TRUE(first->Acquire());
  TInstanceLock second(name);
  EXPECT_FALSE(second.Acquire());
  first.reset();
  EXPECT_TRUE(second.Acquire());
}

TEST(InstanceChannel, ASecondStartHandsItsArgumentsToTheHolder) {
  const std::string name = TestName("send");
  TInstanceLock lock(name);
  ASSERT_TRUE(lock.Acquire());
  const int listener = lock.TakeSocket();
  std::vector<std::string> received;
  std::thread holder([&] {
    const int client = ::accept(listener, nullptr, nullptr);
    std::string bytes;
    char chunk[256];
    while (true) {
      const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      bytes.append(chunk, static_cast<size_t>(n));
      if (DecodeArguments(bytes, received) == TDecodeResult::Complete) {
        ::send(client, "\x01", 1, MSG_NOSIGNAL);
        break;
      }
    }
    ::close(client);
  });
  EXPECT_EQ(SendToFirstInstance(name, {"/tmp/some.vq"}, testenv::WaitTimeLeft()), TForwardResult::Delivered);
  holder.join();
  ::close(listener);
  EXPECT_EQ(received, std::vector<std::string>{"/tmp/some.vq"});
}

TEST(InstanceChannel, TheHolderIsCheckedToBeThisUser) {
  const std::string name = TestName("peer");
  TInstanceLock lock(name);
  ASSERT_TRUE(lock.Acquire());
  EXPECT_TRUE(HolderIsThisUser(name, testenv::WaitTimeLeft()));
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_TRUE(PeerIsThisUser(pair[0]));
  ::close(pair[0]);
  ::close(pair[1]);
  EXPECT_FALSE(PeerIsThisUser(-1));
}

TEST(InstanceChannel, SendingWithoutAHolderFails) {
  EXPECT_EQ(SendToFirstInstance(TestName("nobody"), {"a.vq"}, std::chrono::milliseconds(100)),
            TForwardResult::NotDelivered);
}
