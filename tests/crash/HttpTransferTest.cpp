// The transfer against a real server on loopback: status codes, the three kinds of body, and the
// peers that misbehave (garbage, short bodies, silence, refusal, a name that does not resolve).
#include "LocalHttpServer.h"

#include "framework/CrashWindows.h"
#include "framework/HttpTransfer.h"

#include <gtest/gtest.h>

namespace {

using Kivo::HTTPTransfer;
using Kivo::TransferResult;

// Drives HTTPTransfer through whole exchanges and checks the result code and the body it ends
// with. The target is not an argument but the global crashServerAddress, which has to be set
// before a transfer starts and is cleared again so that it does not reach other tests.
// LocalHttpServer hands out its scripted answers in the order of connections, so transfers must
// run in the same order as the answers are listed. The transfer works in the background, so a
// final result is there only after WaitUntilDone.
const std::string kRequest = "GET / HTTP/1.1\r\nHost: local\r\nConnection: close\r\n\r\n";

// Runs one transfer from start to end. The result is kept in the transfer, so it can still be read
// after the address has been cleared.
TransferResult RunTransfer(HTTPTransfer& transfer, const std::string& address, const std::string& request) {
  Kivo::crashServerAddress = address;
  transfer.SendRequest(request);
  transfer.WaitUntilDone();
  Kivo::crashServerAddress.clear();
  return transfer.PollResult();
}

TEST(HttpTransferAddress, SplitsHostPortAndPath) {
  struct Case {
    const char* address;
    const char* host;
    int port;
    const char* path;
  };
  // A scheme in front is dropped, a missing port becomes 80 and a missing path becomes "/". The
  // query stays part of the path.
  const Case cases[] = {
      {"reports.example:8080/submit/here?x=1", "reports.example", 8080, "/submit/here?x=1"},
      {"reports.example", "reports.example", 80, "/"},
      {"10.0.0.7:81", "10.0.0.7", 81, "/"},
      {"http://reports.example/a", "reports.example", 80, "/a"},
      {"https://reports.example:99/", "reports.example", 99, "/"},
  };
  HTTPTransfer transfer;
  for (const Case& c : cases) {
    Kivo::crashServerAddress = c.address;
    // Parsing alone already gives the transfer a new id and marks it as in progress, without a
    // connection; the reset below takes it back for the next case.
    int before = transfer.TransferId();
    transfer.ParseUrl();
    EXPECT_EQ(transfer.Host(), c.host) << c.address;
    EXPECT_EQ(transfer.Port(), c.port) << c.address;
    EXPECT_EQ(transfer.Path(), c.path) << c.address;
    EXPECT_NE(transfer.TransferId(), before);
    EXPECT_EQ(transfer.PollResult(), Kivo::TRANSFER_IN_PROGRESS);
    transfer.ResetTransfer();
    EXPECT_EQ(transfer.PollResult(), Kivo::TRANSFER_NOT_STARTED);
  }
  Kivo::crashServerAddress.clear();
}

struct AnswerCase {
  const char* name;
  // Sent one by one with a short pause, so that a header name, a chunk or a body can arrive cut in
  // the middle.
  std::vector<std::string> pieces;
  TransferResult result;
  // What ResponseBody must hold at the end, for failures too: a body cut short keeps the bytes
  // that came, while an HTTP error leaves it empty.
  std::string body;
};

TEST(HttpTransferServer, AnswersEndWithTheirResultAndBody) {
  const std::string big(300000, 'x');
  std::string longHeader = "HTTP/1.1 200 OK\r\nX-Long: ";
  // A header line of over a million characters that never ends; the transfer has to give up on it
  // instead of collecting it without limit.
  longHeader.append(1200000, 'y');
  // Chunk sizes are hexadecimal: "  a " is 10, and 400 promises 1024 bytes of which 4 arrive, so
  // the transfer is incomplete with "some" kept. "3;ext=1" does not read as a size, which ends the
  // body after "abc" but still counts as done. With a length of 5 the rest of "hello and more" is
  // dropped. Without a length or chunks the body runs until the server closes. Sizes beyond what
  // the transfer accepts end as a socket error with no body.
  const std::vector<AnswerCase> cases = {
      {"length",
       {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello and more"},
       Kivo::TRANSFER_DONE,
       "hello"},
      {"length in pieces",
       {"HTTP/1.0 200 OK\r\nContent-Le", "ngth: 11\r\n\r\nhel", "lo world"},
       Kivo::TRANSFER_DONE,
       "hello world"},
      {"chunked",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n", "5\r\npe", "dia\r\n0\r\n\r\n"},
       Kivo::TRANSFER_DONE,
       "Wikipedia"},
      {"chunk size with blanks",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n  a \r\n0123456789\r\n0\r\n\r\n"},
       Kivo::TRANSFER_DONE,
       "0123456789"},
      {"chunk extension ends the body",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n3;ext=1\r\ndef\r\n0\r\n\r\n"},
       Kivo::TRANSFER_DONE,
       "abc"},
      {"other encodings are chunked",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n"},
       Kivo::TRANSFER_DONE,
       "ok"},
      {"identity is not chunked",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\n\r\n2\r\nok"},
       Kivo::TRANSFER_DONE,
       "2\r\nok"},
      {"until close", {"HTTP/1.1 200 OK\r\nServer: test\r\n\r\n", big}, Kivo::TRANSFER_DONE, big},
      {"not found",
       {"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone"},
       Kivo::TRANSFER_NOT_FOUND,
       ""},
      {"moved", {"HTTP/1.1 301 Moved\r\nContent-Length: 0\r\n\r\n"}, Kivo::TRANSFER_HTTP_ERROR, ""},
      {"server error", {"HTTP/1.1 500 Oops\r\n\r\n"}, Kivo::TRANSFER_HTTP_ERROR, ""},
      {"garbage", {"hello there, this is not HTTP at all"}, Kivo::TRANSFER_HTTP_ERROR, ""},
      {"garbage lines", {"SSH-2.0-nope\r\n\r\nbody"}, Kivo::TRANSFER_HTTP_ERROR, ""},
      {"status line too short", {"HTTP/1.1 2\r\n\r\n"}, Kivo::TRANSFER_HTTP_ERROR, ""},
      {"closed at once", {}, Kivo::TRANSFER_HTTP_ERROR, ""},
      {"closed inside the headers", {"HTTP/1.1 200 OK\r\nContent-"}, Kivo::TRANSFER_INCOMPLETE, ""},
      {"shorter than its length",
       {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this"},
       Kivo::TRANSFER_INCOMPLETE,
       "only this"},
      {"chunk larger than what arrives",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n400\r\nsome"},
       Kivo::TRANSFER_INCOMPLETE,
       "some"},
      {"chunk size that wraps",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFF\r\nabc"},
       Kivo::TRANSFER_SOCKET_ERROR,
       ""},
      {"length past the limit",
       {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nabc"},
       Kivo::TRANSFER_SOCKET_ERROR,
       ""},
      {"endless header line", {longHeader}, Kivo::TRANSFER_SOCKET_ERROR, ""},
  };
  std::vector<LocalHttpServer::Answer> answers;
  for (const AnswerCase& c : cases) {
    // No stall: the server closes the connection after the last piece, which the until-close and
    // cut-off cases depend on.
    answers.push_back({c.pieces, false});
  }
  LocalHttpServer server(answers);
  // One object serves all the cases, so each transfer must first drop the body and result of the
  // one before; "not found" expects an empty body right after one of 300000 bytes.
  HTTPTransfer transfer;
  for (const AnswerCase& c : cases) {
    EXPECT_EQ(RunTransfer(transfer, server.Address(), kRequest), c.result) << c.name;
    EXPECT_EQ(transfer.ResponseBody(), c.body) << c.name;
  }
}

TEST(HttpTransferServer, TheWholeRequestArrivesAndEachTransferHasItsOwnId) {
  // 3 << 20 is 3145728 bytes. The server goes on reading until the announced length is there, so a
  // lost or repeated part would show in the comparison below.
  std::string body(3 << 20, 'r'); // larger than a socket buffer: sent in parts
  std::string request =
      "POST /up HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  LocalHttpServer server(
      {{{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}}, {{"HTTP/1.1 404 No\r\n\r\n"}}});
  HTTPTransfer transfer;
  ASSERT_EQ(RunTransfer(transfer, server.Address("/up"), request), Kivo::TRANSFER_DONE);
  int first = transfer.TransferId();
  EXPECT_EQ(RunTransfer(transfer, server.Address(), kRequest), Kivo::TRANSFER_NOT_FOUND);
  EXPECT_NE(transfer.TransferId(), first);
  std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], request);
  EXPECT_EQ(requests[1], kRequest);
}

TEST(HttpTransferServer, ASilentServerTimesOutAndAnAbortWins) {
  // The first answer sends nothing at all; the second sends a status line and then falls silent,
  // so its transfer is still open when it is aborted.
  LocalHttpServer server({{{}, true}, {{"HTTP/1.1 200 OK\r\n"}, true}});
  HTTPTransfer transfer;
  transfer.SetIdleTimeout(300);
  EXPECT_EQ(RunTransfer(transfer, server.Address(), kRequest), Kivo::TRANSFER_TIMED_OUT);

  // Far longer than the test takes, so that only the abort can end the second transfer.
  transfer.SetIdleTimeout(600000);
  Kivo::crashServerAddress = server.Address();
  // Started by hand, because RunTransfer would wait for an end that comes only with the abort.
  transfer.SendRequest(kRequest);
  Kivo::crashServerAddress.clear();
  // The first transfer's request counts too, so a count of two means that the second has been
  // connected and its request read.
  while (server.Requests().size() < 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(transfer.PollResult(), Kivo::TRANSFER_IN_PROGRESS);
  transfer.Abort();
  // Abort is followed by a wait, so the result is read only after the transfer has finished.
  transfer.WaitUntilDone();
  EXPECT_EQ(transfer.PollResult(), Kivo::TRANSFER_ABORTED);
}

TEST(HttpTransferServer, RefusedAndUnresolvableEndWithTheirCodes) {
  int port = 0;
  {
    // The system picks a free port for this server. Its destructor closes the listener at the end
    // of the block, which leaves a port number that refuses connections.
    LocalHttpServer closed({});
    port = closed.Port();
  } // nobody listens there any more
  HTTPTransfer transfer;
  EXPECT_EQ(RunTransfer(transfer, "127.0.0.1:" + std::to_string(port), kRequest),
            Kivo::TRANSFER_CONNECT_FAILED);
  EXPECT_EQ(RunTransfer(transfer, "127.0.0.1:0", kRequest), Kivo::TRANSFER_CONNECT_FAILED);
  // Names under .invalid are reserved and do not resolve, so this fails before a connection is
  // tried.
  EXPECT_EQ(RunTransfer(transfer, "no-such-host.invalid:80", kRequest), Kivo::TRANSFER_RESOLVE_FAILED);
}

} // namespace
