// The TCP link against loopback sockets: their texts, a receive that never blocks,
// and a connect that gives up.
#include "network/TcpLink.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "PseudoTerminal.h"

namespace inkbridge {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A loopback socket of the given type bound to a free port.
struct Peer {
  int fd = -1;
  int port = 0;
  // The zeroed address leaves the port at 0, so the system picks a free one, and getsockname reads
  // it back. Stream sockets also listen with a backlog of 1, so Connect succeeds before accept is
  // called.
  explicit Peer(int type) {
    fd = ::socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (type == SOCK_STREAM) ::listen(fd, 1);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  // Closing the socket frees its port; the refused-connect test relies on this.
  ~Peer() { ::close(fd); }
};

TEST(TcpLinkTest, ReceiveTakesWhatWaitsWithoutBlockingAndSeesAPeerThatLeft) {
  Peer server(SOCK_STREAM);
  TcpLink link;
  std::string error;
  // Connect returns 1 on success, or 0 with a text in error.
  ASSERT_EQ(link.Connect("127.0.0.1", server.port, error), 1) << error;
  const int accepted = ::accept(server.fd, nullptr, nullptr);
  ASSERT_GE(accepted, 0);

  Bytes buffer;
  const auto before = std::chrono::steady_clock::now();
  // With nothing sent yet, Receive returns 0 at once and leaves error empty, so 0 alone does not
  // mean failure.
  EXPECT_EQ(link.Receive(buffer, error), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));
  EXPECT_TRUE(error.empty()) << error;

  ASSERT_EQ(link.Send(Bytes{1, 2, 3}, error), 1);
  std::uint8_t got[3] = {};
  EXPECT_EQ(::read(accepted, got, 3), 3);
  EXPECT_EQ(::write(accepted, "\x7F\x1F", 2), 2);
  // Bytes may arrive after the first Receive, so this polls for up to 1000.
  ASSERT_TRUE(test::WaitUntil([&] { return link.Receive(buffer, error) > 0; }, 1000));
  EXPECT_EQ(buffer, (Bytes{0x7F, 0x1F}));

  ::close(accepted);
  // Once the peer has closed, Receive still returns 0 but now sets an error text; rfind at
  // position 0 checks its prefix.
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        Bytes more;
        return link.Receive(more, error) == 0 && !error.empty();
      },
      1000));
  EXPECT_EQ(error.rfind("Failed read. Code error ", 0), 0u) << error;
}

TEST(TcpLinkTest, FailuresCarryTheirTexts) {
  TcpLink link;
  std::string error;
  // A link that never connected fails both directions with fixed texts.
  EXPECT_EQ(link.Send(Bytes{1}, error), 0);
  EXPECT_EQ(error, "Failed write. Invalid socket.");
  Bytes buffer;
  EXPECT_EQ(link.Receive(buffer, error), 0);
  EXPECT_EQ(error, "Failed read. Invalid socket.");

  // A port nobody listens on: the socket's own error number.
  int closedPort = 0;
  {
    Peer gone(SOCK_STREAM);
    closedPort = gone.port;
  }
  // The Peer's scope has ended and its listener is closed, so the connect is refused and its error
  // number goes into the text.
  EXPECT_EQ(link.Connect("127.0.0.1", closedPort, error), 0);
  EXPECT_EQ(error, "Failed connect Soket 111");
  EXPECT_FALSE(link.IsConnected());
  // An address text that cannot be parsed gives a different error number.
  EXPECT_EQ(link.Connect("not an address", 5010, error), 0);
  EXPECT_EQ(error, "Failed connect Soket 22");
}

TEST(TcpLinkTest, AConnectToAPressThatNeverAnswersGivesUp) {
  // 192.0.2.0/24 is reserved for documentation: nothing answers there.
  TcpLink link(Clock::System(), 200);
  std::string error;
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(link.Connect("192.0.2.20", 5010, error), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
  EXPECT_EQ(error.rfind("Failed connect Soket ", 0), 0u) << error;
}

}  // namespace
}  // namespace inkbridge
