// Benchmark: the gateway's tunnelling server (inside the real host) against knxd's own, in the
// same run, measured by the same small KNXnet/IP tunnelling client on loopback inside a private
// network namespace.
//   1. One tunnel writes, another receives, one write at a time: median time from the write to
//      the L_Data.con at the writer and to the L_Data.ind at the receiver (kernel receive
//      timestamps, so the client's own wake-up is not counted).
//   2. A burst of 1,500 writes from one tunnel to another, each write waiting only for its
//      tunnelling acknowledgement, while the receiver is busy and reads its frames only once the
//      burst is out: frames delivered, order.
//   3. Four tunnels flood for KNXLAB_BENCH_FLOOD_SECONDS (default 60), each waiting for its
//      confirmation before the next write, as ETS does: frames due, delivered, lost, order,
//      telegrams relayed per second.
// Targets: medians no slower than knxd's; no frame lost, order kept; at least 5,000 telegrams/s.
// Run: tools/netns-run build/gateway/bench/tunnel_bench (make bench does this).
// KNXLAB_BENCH_HOST names another host executable, KNXLAB_BENCH_LATENCY_WRITES the number of
// single writes (default 3000).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/child_process.h"
#include "support/udp_peer.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using SteadyClock = std::chrono::steady_clock;

// The service codes stand in bytes 2 and 3 of a KNXnet/IP frame, high byte first, and are compared
// with what serviceOf reads there. The two L_DATA codes are one byte each and open the cEMI frame
// inside a tunnelling request.
constexpr std::uint16_t CONNECT_REQUEST = 0x0205;
constexpr std::uint16_t CONNECT_RESPONSE = 0x0206;
constexpr std::uint16_t DISCONNECT_REQUEST = 0x0209;
constexpr std::uint16_t DISCONNECT_RESPONSE = 0x020A;
constexpr std::uint16_t TUNNELLING_REQUEST = 0x0420;
constexpr std::uint16_t TUNNELLING_ACK = 0x0421;
constexpr std::uint8_t L_DATA_CON = 0x2E;
constexpr std::uint8_t L_DATA_IND = 0x29;

constexpr std::uint16_t kKnxdPort = 3700;
constexpr std::uint16_t kLatencyGroup = 0x0801;  // 1/0/1
constexpr std::uint16_t kBurstGroup = 0x0A01;    // 1/2/1
constexpr std::uint16_t kFloodGroup = 0x0900;    // 1/1/0 + tool
constexpr int kFloodTools = 4;
constexpr int kBurstWrites = 1500;

// Reads the wall clock rather than the steady clock because the kernel stamps arrivals with
// CLOCK_REALTIME, and a send time can only be subtracted from an arrival time of the same clock.
std::int64_t realtimeNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// An unset or empty variable gives the fallback, and so does text without a leading number, since
// atoi turns it into 0 and only values above 0 are accepted. Trailing text is ignored, so 60s
// reads as 60.
int environmentNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  const int value = std::atoi(text);
  return value > 0 ? value : fallback;
}

// Puts the six-byte header before the body: header size, protocol version, service code and total
// length, the last two high byte first. The length includes the header itself, so a tunnelling
// request with 4 bytes of connection header and a 15-byte cEMI frame carries 25, sent as 0x00
// 0x19.
Bytes knxnetipFrame(std::uint16_t service, const Bytes& body) {
  const std::size_t length = body.size() + 6;
  Bytes out(length);
  const std::uint8_t header[] = {0x06, 0x10, std::uint8_t(service >> 8), std::uint8_t(service),
                                 std::uint8_t(length >> 8), std::uint8_t(length)};
  std::copy(std::begin(header), std::end(header), out.begin());
  std::copy(body.begin(), body.end(), out.begin() + 6);
  return out;
}

// An endpoint block of eight bytes: its own size, 1 for UDP, the IPv4 address and the port, high
// byte first. Port 3700 becomes 0x0E 0x74.
Bytes loopbackHpai(std::uint16_t port) { return {0x08, 0x01, 127, 0, 0, 1, std::uint8_t(port >> 8), std::uint8_t(port)}; }

// L_Data.req of a group write carrying `value` in four data bytes, source left to the server.
Bytes groupWrite(std::uint16_t group, std::uint32_t value) {
  // The length byte 0x05 counts the byte 0x80 and the four value bytes, but not the 0x00 before
  // them. The frame is 15 bytes long in total, which is the size readTelegram checks for.
  return {0x11, 0x00, 0xBC, 0xE0, 0x00, 0x00, std::uint8_t(group >> 8), std::uint8_t(group), 0x05, 0x00, 0x80,
          std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value)};
}

// What identifies one benchmark write when it comes back: the code tells a confirmation from an
// indication, the group tells the phase or the flooding tool, and the value is the writer's
// running number.
struct Telegram {
  std::uint8_t code = 0;
  std::uint16_t group = 0;
  std::uint32_t value = 0;
};

// The benchmark's own group writes; nullopt for any other frame.
std::optional<Telegram> readTelegram(const Bytes& cemi) {
  if (cemi.size() < 2) return std::nullopt;
  // Byte 1 gives the length of the additional information, which pushes all later fields back by
  // n. With n = 0 the group is in bytes 6 and 7 and the value in bytes 11 to 14.
  const std::size_t n = cemi[1];
  // The exact size is tested first, so the reads at n + 8 up to n + 14 stay inside the frame. A
  // frame of any other length, or with another payload length than groupWrite uses, is not one of
  // ours.
  if (cemi.size() != n + 15 || cemi[n + 8] != 0x05) return std::nullopt;
  Telegram t;
  t.code = cemi[0];
  t.group = std::uint16_t((cemi[n + 6] << 8) | cemi[n + 7]);
  t.value = (std::uint32_t(cemi[n + 11]) << 24) | (std::uint32_t(cemi[n + 12]) << 16) |
            (std::uint32_t(cemi[n + 13]) << 8) | cemi[n + 14];
  return t;
}

// A frame the server sent on the tunnel, with the kernel's time of arrival.
struct Incoming {
  Bytes cemi;
  std::int64_t arrivedNs;
};

// One tunnelling connection of the client: its own UDP socket, stop-and-wait for its own
// requests, and every request of the server acknowledged at once.
class Tunnel {
 public:
  // The socket on 127.0.0.1 is the tests' tool socket, with kernel receive times and room for
  // a flood.
  Tunnel() : fd_(socket_.descriptor()), port_(socket_.port()) {
    // With this option the kernel attaches an arrival time to each datagram as a control message,
    // which receiveRaw picks out.
    const int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    // Asks for 4 MiB so that datagrams can pile up while nobody reads the socket. Linux may grant
    // less, as it caps the request at the system's limit.
    const int buffer = 4 << 20;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  }
  ~Tunnel() {
    // Gives the channel back to the server when a measurement returns, so the next phase does not
    // start with the tunnels of the previous one still open.
    if (connected_) disconnect();
  }
  // A copy would share the socket and the channel and would disconnect a second time in its
  // destructor.
  Tunnel(const Tunnel&) = delete;
  Tunnel& operator=(const Tunnel&) = delete;

  int fd() const { return fd_; }

  // Repeats the request every 500 ms until an answer comes or the limit is over, which lets a
  // caller also use it to wait for a server that is still starting. A refusal by the server ends
  // the attempt at once, without using up the limit.
  bool connect(std::uint16_t serverPort, std::chrono::milliseconds limit) {
    const Bytes body = [&] {
      Bytes b = loopbackHpai(port_);
      // The same endpoint is given for control and data, so both kinds of traffic arrive on this
      // one socket.
      const Bytes data = loopbackHpai(port_);
      b.insert(b.end(), data.begin(), data.end());
      // The connection request information: four bytes long, tunnel connection, link layer,
      // reserved byte.
      b.insert(b.end(), {0x04, 0x04, 0x02, 0x00});
      return b;
    }();
    const auto deadline = SteadyClock::now() + limit;
    while (SteadyClock::now() < deadline) {
      sendTo(serverPort, knxnetipFrame(CONNECT_REQUEST, body));
      const auto answerBy = SteadyClock::now() + 500ms;
      while (SteadyClock::now() < answerBy) {
        Bytes datagram;
        if (!receiveRaw(datagram, 50, nullptr)) continue;
        // Other datagrams and answers too short to hold channel and status are skipped while the
        // wait goes on.
        if (serviceOf(datagram) != CONNECT_RESPONSE || datagram.size() < 8) continue;
        if (datagram[7] != 0x00) return false;
        channel_ = datagram[6];
        // The data endpoint follows in bytes 8 to 15 with its port in the last two. A server that
        // leaves it out or sends port 0 is reached on the port used for connecting. The address in
        // the endpoint is not used, as sendTo writes to loopback in every case.
        const std::uint16_t dataPort = datagram.size() >= 16 ? std::uint16_t((datagram[14] << 8) | datagram[15]) : 0;
        dataPort_ = dataPort ? dataPort : serverPort;
        address_ = datagram.size() >= 20 ? std::uint16_t((datagram[18] << 8) | datagram[19]) : 0;
        connected_ = true;
        return true;
      }
    }
    return false;
  }

  // Sends the request once and waits up to a second for the answer, dropping whatever else arrives
  // meanwhile. The connection counts as closed even when no answer comes.
  void disconnect() {
    Bytes body{channel_, 0x00};
    const Bytes endpoint = loopbackHpai(port_);
    body.insert(body.end(), endpoint.begin(), endpoint.end());
    sendTo(dataPort_, knxnetipFrame(DISCONNECT_REQUEST, body));
    connected_ = false;
    const auto deadline = SteadyClock::now() + 1s;
    while (SteadyClock::now() < deadline) {
      Bytes datagram;
      if (receiveRaw(datagram, 50, nullptr) && serviceOf(datagram) == DISCONNECT_RESPONSE) return;
    }
  }

  // Sends one request with the next sequence counter; returns the wall time just before it left.
  std::int64_t sendRequest(const Bytes& cemi) {
    // The four-byte connection header: its size, the channel, the sequence counter and a reserved
    // zero. The counter is not advanced here but when the acknowledgement arrives or the request
    // is given up, so a repetition carries the same number.
    Bytes body{0x04, channel_, sendSeq_, 0x00};
    body.insert(body.end(), cemi.begin(), cemi.end());
    // Kept so that checkAckTimeout can send identical bytes again. It holds only one request, so a
    // caller must not send the next one while awaitingAck() is true.
    lastRequest_ = knxnetipFrame(TUNNELLING_REQUEST, body);
    awaitingAck_ = true;
    requestSentAt_ = SteadyClock::now();
    resent_ = false;
    // Taken before the system call, so the measured latency includes the time the send itself
    // takes.
    const std::int64_t at = realtimeNs();
    sendTo(dataPort_, lastRequest_);
    return at;
  }

  bool awaitingAck() const { return awaitingAck_; }

  // Repeats the request once when its acknowledgement is a second late, as tools do; false
  // when the repetition is also unanswered after another second (the request is given up).
  bool checkAckTimeout() {
    if (!awaitingAck_) return true;
    // Both limits count from the first sending: the repetition leaves after one second and the
    // request is given up after two. Nothing runs in the background, so the caller has to call
    // this regularly while it waits.
    const auto waited = SteadyClock::now() - requestSentAt_;
    if (!resent_ && waited > 1s) {
      sendTo(dataPort_, lastRequest_);
      resent_ = true;
    } else if (resent_ && waited > 2s) {
      awaitingAck_ = false;
      // The counter moves on even without an acknowledgement, so the next request gets a new
      // number. Afterwards this method returns true again, which means a caller sees the failure
      // only once.
      ++sendSeq_;
      ++requestsUnacknowledged;
      return false;
    }
    return true;
  }

  // Reads every datagram waiting on the socket: acknowledges each request of the server at once
  // and hands over the new ones; notes the acknowledgement of the client's own request.
  void drain(std::vector<Incoming>& frames) {
    Bytes datagram;
    std::int64_t arrived = 0;
    while (receiveRaw(datagram, 0, &arrived)) {
      const std::uint16_t service = serviceOf(datagram);
      // Ten bytes are the frame header of 6 and the connection header of 4. Anything shorter, or
      // meant for another channel, is ignored.
      if (datagram.size() < 10 || datagram[6] != 0x04 || datagram[7] != channel_) continue;
      const std::uint8_t sequence = datagram[8];
      if (service == TUNNELLING_ACK) {
        // Only the number of the open request counts, so a second acknowledgement after a
        // repetition cannot advance the counter twice.
        if (awaitingAck_ && sequence == sendSeq_) {
          awaitingAck_ = false;
          ++sendSeq_;
        }
      } else if (service == TUNNELLING_REQUEST) {
        // The first request is taken with whatever number it has, as lastRecvSeq_ starts at -1.
        // After that the number must be one higher, computed in eight bits so that 0 follows 255.
        const bool expected = lastRecvSeq_ < 0 || sequence == std::uint8_t(lastRecvSeq_ + 1);
        const bool repetition = !expected && lastRecvSeq_ >= 0 && sequence == std::uint8_t(lastRecvSeq_);
        // A repetition means the server did not see the earlier acknowledgement in time, so it is
        // acknowledged again but not handed over twice. Any other unexpected number gets neither
        // an acknowledgement nor a place in `frames`.
        if (expected || repetition) sendTo(dataPort_, knxnetipFrame(TUNNELLING_ACK, {0x04, channel_, sequence, 0x00}));
        if (repetition) ++repetitionsSeen;
        if (!expected) continue;
        lastRecvSeq_ = sequence;
        frames.push_back({Bytes(datagram.begin() + 10, datagram.end()), arrived});
      }
    }
  }

  // Waits until a datagram is waiting or `timeoutMs` passed.
  bool wait(int timeoutMs) const {
    pollfd descriptor{fd_, POLLIN, 0};
    return poll(&descriptor, 1, timeoutMs) > 0;
  }

  std::uint64_t repetitionsSeen = 0;
  std::uint64_t requestsUnacknowledged = 0;

 private:
  static std::uint16_t serviceOf(const Bytes& datagram) {
    // A datagram shorter than the header yields 0, which matches none of the service codes, so
    // callers need no size check of their own for it.
    return datagram.size() >= 6 ? std::uint16_t((datagram[2] << 8) | datagram[3]) : 0;
  }

  void sendTo(std::uint16_t port, const Bytes& datagram) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

  // Reads one datagram. A timeout of 0 skips the poll and returns false at once when nothing is
  // waiting, which is how drain knows that it is done.
  bool receiveRaw(Bytes& out, int timeoutMs, std::int64_t* arrivedNs) {
    if (timeoutMs > 0 && !wait(timeoutMs)) return false;
    out.resize(9000);
    iovec vector{out.data(), out.size()};
    // Aligned because the kernel writes cmsghdr structures into this buffer and the loop below
    // reads them in place.
    alignas(cmsghdr) char control[128];
    msghdr message{};
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(fd_, &message, MSG_DONTWAIT);
    if (n < 0) return false;
    out.resize(std::size_t(n));
    // The current time set first is only a fallback for a datagram without a kernel stamp. When a
    // stamp is attached, it replaces that time and leaves out the delay until this program got to
    // read the socket.
    if (arrivedNs) {
      *arrivedNs = realtimeNs();
      for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
          timespec stamp{};
          // Copied out byte by byte since the data of a control message need not be aligned for a
          // timespec.
          std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
          *arrivedNs = std::int64_t(stamp.tv_sec) * 1'000'000'000 + stamp.tv_nsec;
        }
      }
    }
    return true;
  }

  // Must stay declared before fd_ and port_: members are initialised in the order of declaration,
  // and the constructor fills those two from this socket.
  testing_support::UdpPeer socket_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::uint16_t dataPort_ = 0;
  std::uint8_t channel_ = 0;
  std::uint16_t address_ = 0;
  bool connected_ = false;
  std::uint8_t sendSeq_ = 0;
  // An int rather than a byte, so that -1 for nothing received yet differs from all 256 sequence
  // numbers.
  int lastRecvSeq_ = -1;
  Bytes lastRequest_;
  bool awaitingAck_ = false;
  bool resent_ = false;
  SteadyClock::time_point requestSentAt_;
};

// Returns when either tunnel has something to read or the time is up. The result of poll is not
// needed, because the callers drain both tunnels afterwards anyway.
void waitOnBoth(const Tunnel& a, const Tunnel& b, int timeoutMs) {
  pollfd descriptors[] = {{a.fd(), POLLIN, 0}, {b.fd(), POLLIN, 0}};
  poll(descriptors, 2, timeoutMs);
}

// Takes a copy because it sorts. The index is p times the count, rounded down and limited to the
// last element: of 3,000 values p = 0.5 picks index 1,500, and p = 1 picks 2,999. No values give
// 0, so a printed 0.000 ms next to 0 writes means nothing was measured.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

// ---- 1. latency ----

struct LatencyResult {
  std::vector<double> confirmationUs;
  std::vector<double> indicationUs;
  int missing = 0;
};

// Each round sends one write and ends when its acknowledgement, confirmation and indication are
// all in, or after three seconds. If either tunnel cannot connect, all the writes are reported as
// missing.
LatencyResult measureLatency(std::uint16_t port, int writes) {
  LatencyResult result;
  Tunnel writer;
  Tunnel receiver;
  if (!writer.connect(port, 5s) || !receiver.connect(port, 5s)) {
    result.missing = writes;
    return result;
  }
  // The first 100 rounds run like the others but leave no trace in the result, neither as times
  // nor as missing.
  constexpr int kWarmUp = 100;
  std::vector<Incoming> frames;
  for (int i = 0; i < writes + kWarmUp; ++i) {
    const std::uint32_t value = std::uint32_t(i);
    const std::int64_t sent = writer.sendRequest(groupWrite(kLatencyGroup, value));
    std::int64_t confirmed = 0;
    std::int64_t indicated = 0;
    // Longer than the two seconds after which a request is given up, so the next round does not
    // send while this one's acknowledgement is still awaited.
    const auto deadline = SteadyClock::now() + 3s;
    while ((writer.awaitingAck() || !confirmed || !indicated) && SteadyClock::now() < deadline) {
      // The short wait brings the loop back to checkAckTimeout even when no datagram arrives.
      waitOnBoth(writer, receiver, 10);
      frames.clear();
      writer.drain(frames);
      for (const auto& frame : frames) {
        const auto t = readTelegram(frame.cemi);
        // Matching the value keeps a late frame of an earlier round from being taken for the
        // answer to this write.
        if (t && t->code == L_DATA_CON && t->value == value) confirmed = frame.arrivedNs;
      }
      frames.clear();
      receiver.drain(frames);
      for (const auto& frame : frames) {
        const auto t = readTelegram(frame.cemi);
        if (t && t->code == L_DATA_IND && t->value == value) indicated = frame.arrivedNs;
      }
      writer.checkAckTimeout();
    }
    if (i < kWarmUp) continue;
    if (!confirmed || !indicated) {
      ++result.missing;
      continue;
    }
    result.confirmationUs.push_back(double(confirmed - sent) / 1000.0);
    result.indicationUs.push_back(double(indicated - sent) / 1000.0);
  }
  return result;
}

// ---- 2. burst ----

struct BurstResult {
  int sent = 0;
  int confirmations = 0;
  int indications = 0;
  bool inOrder = true;
  double lastIndicationMs = 0;
};

// Writes carry the values 0 to 1,499, so the number of frames seen so far is also the value the
// next one should have. A failed connection returns an empty result with nothing sent.
BurstResult measureBurst(std::uint16_t port) {
  BurstResult result;
  Tunnel writer;
  Tunnel receiver;
  if (!writer.connect(port, 5s) || !receiver.connect(port, 5s)) return result;
  std::vector<Incoming> frames;
  const auto takeConfirmations = [&] {
    frames.clear();
    writer.drain(frames);
    for (const auto& frame : frames) {
      const auto t = readTelegram(frame.cemi);
      if (!t || t->code != L_DATA_CON) continue;
      // A missing frame also clears the flag: after 0 and 1 the count is 2, so a 3 arriving next
      // does not match.
      if (t->value != std::uint32_t(result.confirmations)) result.inOrder = false;
      ++result.confirmations;
    }
    return !frames.empty();
  };
  const std::int64_t started = realtimeNs();
  // The writer goes as fast as its acknowledgements allow; the receiver is busy meanwhile and
  // reads its frames only once the burst is out.
  while (result.sent < kBurstWrites) {
    writer.sendRequest(groupWrite(kBurstGroup, std::uint32_t(result.sent++)));
    // Draining the writer here also acknowledges the confirmations it receives meanwhile. The
    // receiver's socket is deliberately left alone in this loop.
    while (writer.awaitingAck()) {
      writer.wait(10);
      takeConfirmations();
      // A write given up still counts as sent, and the burst goes on with the next value.
      if (!writer.checkAckTimeout()) break;
    }
  }
  auto quietSince = SteadyClock::now();
  while (result.indications < kBurstWrites || result.confirmations < kBurstWrites) {
    waitOnBoth(writer, receiver, 10);
    bool progress = takeConfirmations();
    frames.clear();
    receiver.drain(frames);
    for (const auto& frame : frames) {
      const auto t = readTelegram(frame.cemi);
      if (!t || t->code != L_DATA_IND) continue;
      if (t->value != std::uint32_t(result.indications)) result.inOrder = false;
      ++result.indications;
      // Uses the kernel's arrival time, not the moment this loop read the frame. The last
      // indication to arrive leaves the final figure.
      result.lastIndicationMs = double(frame.arrivedNs - started) / 1e6;
      progress = true;
    }
    if (progress) quietSince = SteadyClock::now();
    // Lost frames would keep the counts below 1,500 for good, so five seconds without progress end
    // the wait.
    if (SteadyClock::now() - quietSince > 5s) break;  // nothing more comes
  }
  return result;
}

// ---- 3. flood ----

struct ToolResult {
  std::uint64_t written = 0;           // requests the server acknowledged
  std::uint64_t confirmations = 0;     // in order
  std::uint64_t confirmationsLate = 0; // writes whose confirmation did not come within 3 s
  std::uint64_t indications = 0;       // in order, from every other tool
  std::uint64_t outOfOrder = 0;        // frames that came before an earlier one of the same sender
  std::uint64_t repetitions = 0;       // frames the server had to repeat
  bool connected = false;
};

struct FloodResult {
  std::vector<ToolResult> tools;
  double seconds = 0;
};

// Body of one flooding thread. It writes to the group kFloodGroup + index, by which the other
// tools recognise the sender, and it is the only thread that touches its own ToolResult.
void floodTool(int index, std::uint16_t port, std::barrier<>& start, SteadyClock::time_point& end,
               ToolResult& result) {
  Tunnel tunnel;
  result.connected = tunnel.connect(port, 5s);
  // A tool that failed to connect must arrive too, or the barrier would never open for the others.
  // `end` may be read only after this point, because measureFlood sets it before arriving itself.
  start.arrive_and_wait();
  if (!result.connected) return;
  std::vector<std::uint32_t> nextFrom(kFloodTools, 0);
  std::uint32_t nextConfirmation = 0;
  std::vector<Incoming> frames;
  const auto handle = [&] {
    frames.clear();
    tunnel.drain(frames);
    for (const auto& frame : frames) {
      const auto t = readTelegram(frame.cemi);
      if (!t) continue;
      if (t->code == L_DATA_CON && t->group == kFloodGroup + index) {
        if (t->value == nextConfirmation) {
          ++result.confirmations;
        } else {
          ++result.outOfOrder;
        }
        // The expectation continues from the value received, so a gap is counted once. If 5 is due
        // and 7 arrives, that adds one to outOfOrder, and 8 is then in order again.
        nextConfirmation = t->value + 1;
      } else if (t->code == L_DATA_IND && t->group >= kFloodGroup && t->group < kFloodGroup + kFloodTools) {
        // One expected value per sender, since frames of different tools may interleave freely and
        // only the order within one sender is checked.
        std::uint32_t& next = nextFrom[t->group - kFloodGroup];
        if (t->value == next) {
          ++result.indications;
        } else {
          ++result.outOfOrder;
        }
        next = t->value + 1;
      }
    }
  };
  std::uint32_t value = 0;
  while (SteadyClock::now() < end) {
    tunnel.sendRequest(groupWrite(std::uint16_t(kFloodGroup + index), value));
    const auto deadline = SteadyClock::now() + 3s;
    bool given = false;
    // nextConfirmation is one above the last confirmed value, so the wait for write 0 ends when it
    // becomes 1. Both the acknowledgement and the confirmation are needed before the next write.
    while ((tunnel.awaitingAck() || nextConfirmation <= value) && SteadyClock::now() < deadline) {
      tunnel.wait(10);
      handle();
      if (!tunnel.checkAckTimeout()) given = true;
    }
    // Only acknowledged writes count, because print derives from this number how many frames the
    // tools should have received.
    if (!given) ++result.written;
    if (nextConfirmation <= value) ++result.confirmationsLate;
    ++value;
  }
  // Frames already on their way still arrive: read until the tunnel is quiet.
  auto quietSince = SteadyClock::now();
  while (SteadyClock::now() - quietSince < 1s) {
    tunnel.wait(20);
    // The sum changes only when a benchmark telegram is handled, so repeated or foreign frames do
    // not prolong the wait.
    const std::size_t before = result.confirmations + result.indications + result.outOfOrder;
    handle();
    if (result.confirmations + result.indications + result.outOfOrder != before) quietSince = SteadyClock::now();
  }
  result.repetitions = tunnel.repetitionsSeen;
}

FloodResult measureFlood(std::uint16_t port, int seconds) {
  FloodResult result;
  // Sized before the threads start and not changed afterwards, since each thread holds a reference
  // to its element.
  result.tools.resize(kFloodTools);
  // One place more than there are tools, for this thread, which holds them all back until `end` is
  // set.
  std::barrier start(kFloodTools + 1);
  SteadyClock::time_point end;
  std::vector<std::thread> threads;
  for (int i = 0; i < kFloodTools; ++i) {
    threads.emplace_back(floodTool, i, port, std::ref(start), std::ref(end), std::ref(result.tools[std::size_t(i)]));
  }
  const auto started = SteadyClock::now();
  end = started + std::chrono::seconds(seconds);
  start.arrive_and_wait();
  for (auto& thread : threads) thread.join();
  result.seconds = double(seconds);
  return result;
}

// ---- the servers ----

// A plain HTTP/1.1 request to the host on loopback; the reply body, or "" on failure.
std::string httpRequest(std::uint16_t port, const std::string& method, const std::string& path,
                        const std::string& body = "") {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  // Limits each recv to five seconds; when it expires the loop ends and whatever has arrived so
  // far is used.
  timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return "";
  }
  // Connection: close matters here, as the reply is read until the peer closes the connection. The
  // status line is not examined, so callers judge the reply by its body.
  const std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\nConnection: close\r\n\r\n" + body;
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string reply;
  char buffer[4096];
  ssize_t n;
  while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, std::size_t(n));
  close(fd);
  const auto split = reply.find("\r\n\r\n");
  return split == std::string::npos ? "" : reply.substr(split + 4);
}

// A running server under test. It owns the child process, so it can be moved but not copied.
struct Server {
  std::string name;
  std::uint16_t port = 0;
  std::unique_ptr<testing_support::ChildProcess> process;
  std::uint16_t httpPort = 0;  // the host only
};

std::string hostExecutable() {
  const char* chosen = std::getenv("KNXLAB_BENCH_HOST");
  return chosen && *chosen ? chosen : KNXLAB_HOST_EXECUTABLE;
}

// Starts the host, learns its HTTP port from the address line it prints, then switches the KNX
// server on over HTTP and takes the UDP port from the reply. A failure at any of these steps gives
// nullopt.
std::optional<Server> startHost(const std::string& folder) {
  setenv("VEL_NO_BROWSER", "1", 1);
  Server server{"gateway", 0, testing_support::ChildProcess::start({hostExecutable()}, folder + "/host.log"), 0};
  if (!server.process) return std::nullopt;
  const auto line = server.process->waitForLine(
      [](const std::string& l) { return l.rfind("http://127.0.0.1:", 0) == 0; }, 20s);
  if (!line) return std::nullopt;
  // The prefix is 17 characters long, and stoi stops at the first character that is not a digit,
  // so a path after the port does no harm.
  server.httpPort = std::uint16_t(std::stoi(line->substr(17)));
  // Parsing without exceptions turns an empty or broken reply into a discarded value, which the
  // is_object test then rejects.
  const auto active = nlohmann::json::parse(httpRequest(server.httpPort, "POST", "/knx/active", R"({"active":true})"),
                                            nullptr, false);
  if (!active.is_object() || active.value("active", false) != true) return std::nullopt;
  server.port = std::uint16_t(active.value("port", 0));
  if (server.port == 0) return std::nullopt;
  return server;
}

std::optional<Server> startKnxd(const std::string& folder) {
  const std::string config = folder + "/knxd-peer.ini";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before knxd is started with it.
  std::ofstream(config) << "[main]\nname = knxd-peer\naddr = 1.1.250\nclient-addrs = 1.1.240:8\n"
                           "connections = A.unix,server,B.dummy\n"
                           "[A.unix]\nserver = knxd_unix\npath = "
                        << folder << "/knxd-peer.sock\nsystemd-ignore = true\n"
                        << "[server]\nserver = ets_router\ntunnel = tunnel\ndiscover = true\nport = " << kKnxdPort
                        << "\ninterface = lo\n[tunnel]\n[B.dummy]\ndriver = dummy\n";
  Server server{"knxd", kKnxdPort, testing_support::ChildProcess::start({"knxd", config}, folder + "/knxd.log"), 0};
  if (!server.process) return std::nullopt;
  // Ready once it takes a connection.
  Tunnel probe;
  // Connecting repeats its request, so this doubles as the wait for startup. The probe disconnects
  // when the function returns and holds no tunnel during the measurements.
  if (!probe.connect(kKnxdPort, 10s)) return std::nullopt;
  return server;
}

struct Report {
  LatencyResult latency;
  BurstResult burst;
  FloodResult flood;
};

Report run(const Server& server, int latencyWrites, int floodSeconds) {
  std::printf("%s: latency (%d writes) ...\n", server.name.c_str(), latencyWrites);
  // Flushed so that the progress line shows before a phase that may take a minute, even when the
  // output goes to a pipe.
  std::fflush(stdout);
  Report report;
  report.latency = measureLatency(server.port, latencyWrites);
  std::printf("%s: burst of %d writes ...\n", server.name.c_str(), kBurstWrites);
  std::fflush(stdout);
  report.burst = measureBurst(server.port);
  std::printf("%s: %d tunnels flooding for %d s ...\n", server.name.c_str(), kFloodTools, floodSeconds);
  std::fflush(stdout);
  report.flood = measureFlood(server.port, floodSeconds);
  return report;
}

void print(const std::string& name, const Report& r) {
  std::printf("\n== %s ==\n", name.c_str());
  const auto& l = r.latency;
  std::printf("1. write -> L_Data.con at the writer:   median %.3f ms, p90 %.3f ms, p99 %.3f ms (%zu writes, %d missing)\n",
              percentile(l.confirmationUs, 0.5) / 1000, percentile(l.confirmationUs, 0.9) / 1000,
              percentile(l.confirmationUs, 0.99) / 1000, l.confirmationUs.size(), l.missing);
  std::printf("   write -> L_Data.ind at the receiver: median %.3f ms, p90 %.3f ms, p99 %.3f ms\n",
              percentile(l.indicationUs, 0.5) / 1000, percentile(l.indicationUs, 0.9) / 1000,
              percentile(l.indicationUs, 0.99) / 1000);
  const auto& b = r.burst;
  std::printf("2. burst: %d writes, %d L_Data.ind and %d L_Data.con delivered, %s, last L_Data.ind after %.1f ms\n",
              b.sent, b.indications, b.confirmations, b.inOrder ? "in order" : "OUT OF ORDER", b.lastIndicationMs);
  std::uint64_t written = 0, due = 0, delivered = 0, outOfOrder = 0, late = 0, repetitions = 0;
  std::uint64_t least = UINT64_MAX, most = 0;
  for (std::size_t i = 0; i < r.flood.tools.size(); ++i) {
    const auto& t = r.flood.tools[i];
    written += t.written;
    least = std::min(least, t.written);
    most = std::max(most, t.written);
    std::uint64_t fromOthers = 0;
    for (std::size_t j = 0; j < r.flood.tools.size(); ++j) {
      if (j != i) fromOthers += r.flood.tools[j].written;
    }
    // Each tool is due its own confirmations and an indication for each write of the others. Four
    // tools with 1,000 writes each are due 4,000 frames apiece, 16,000 together.
    due += t.written + fromOthers;
    delivered += t.confirmations + t.indications;
    outOfOrder += t.outOfOrder;
    late += t.confirmationsLate;
    repetitions += t.repetitions;
  }
  // More can arrive than was due, for instance when a write without acknowledgement was relayed
  // all the same. The test keeps the unsigned difference from wrapping.
  const std::uint64_t lost = due > delivered ? due - delivered : 0;
  std::printf("3. flood, %d tunnels, %.0f s: frames due %llu, delivered %llu, lost %llu, %s\n", kFloodTools,
              r.flood.seconds, (unsigned long long)due, (unsigned long long)delivered, (unsigned long long)lost,
              outOfOrder ? "OUT OF ORDER" : "in order");
  std::printf("   %.0f telegrams/s relayed (%.0f frames/s delivered); writes per tunnel %llu to %llu; "
              "confirmations later than 3 s %llu; repeated frames %llu\n",
              double(written) / r.flood.seconds, double(delivered) / r.flood.seconds, (unsigned long long)least,
              (unsigned long long)most, (unsigned long long)late, (unsigned long long)repetitions);
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  if (testing_support::realNetworkPresent()) {
    std::fprintf(stderr, "tunnel_bench: a network interface other than loopback is up; run it through tools/netns-run\n");
    return 2;
  }
  if (testing_support::findProgram("knxd").empty()) {
    std::fprintf(stderr, "tunnel_bench: knxd is not installed (tools/setup.sh installs it)\n");
    return 2;
  }
  const int floodSeconds = environmentNumber("KNXLAB_BENCH_FLOOD_SECONDS", 60);
  const int latencyWrites = environmentNumber("KNXLAB_BENCH_LATENCY_WRITES", 3000);
  // A writable array, because mkdtemp replaces the X characters in place with the name it created.
  char pattern[] = "/tmp/knxlab-tunnel-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 2;
  const std::string folder = pattern;

  int status = 0;
  {
    auto gateway = startHost(folder);
    auto knxd = startKnxd(folder);
    // When both fail, the message names the host. Returning here skips the removal below, so the
    // folder with the logs it mentions stays for reading.
    if (!gateway || !knxd) {
      std::fprintf(stderr, "tunnel_bench: %s did not start (logs in %s)\n", gateway ? "knxd" : "the host",
                   folder.c_str());
      return 1;
    }
    // Both servers are up, but they are measured one after the other so that their loads do not
    // mix.
    const Report ours = run(*gateway, latencyWrites, floodSeconds);
    const Report theirs = run(*knxd, latencyWrites, floodSeconds);
    print("gateway (host " + hostExecutable() + ")", ours);
    // Asked after the runs, while the host is still up, so the counter covers all three phases.
    const auto diagnostics = nlohmann::json::parse(httpRequest(gateway->httpPort, "GET", "/diagnostics"), nullptr, false);
    std::printf("   /diagnostics knxFramesLost: %s\n",
                diagnostics.is_object() && diagnostics.contains("knxFramesLost")
                    ? diagnostics["knxFramesLost"].dump().c_str()
                    : "none");
    print("knxd " + std::to_string(kKnxdPort), theirs);
    std::printf("\ntargets: gateway medians no slower than knxd's; flood lost 0, in order, >= 5000 telegrams/s\n");
  }
  std::error_code ignored;
  // Comes after the block above, when both Server objects are gone, because the servers' logs and
  // knxd's configuration lie in this folder. A failed removal is ignored.
  std::filesystem::remove_all(folder, ignored);
  return status;
}
