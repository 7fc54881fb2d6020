// The libcurl transport against a one-shot HTTP server on loopback.
#include "kestro/native/platform/curl_transport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace kestro::native {
namespace {

// Accepts one connection, keeps the raw request and sends a fixed answer.
class OneShotServer {
  public:
    // The address is zeroed, so the port is 0 and the kernel picks a free one, which getsockname
    // reads back. The socket listens before the thread starts, so a client may connect as soon as
    // the constructor returns: the connection waits in the backlog until accept.
    explicit OneShotServer(std::string reply) : reply_(std::move(reply)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener_, 1);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // Joining waits for serve(), which blocks in accept until somebody connects, so a test has to
    // make one connection per server. The listener is closed after that, when accept no longer
    // uses it.
    ~OneShotServer() {
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }
    // Meant to be read after send() has returned: serve() has finished appending before it writes
    // the reply.
    const std::string& request() const { return request_; }

  private:
    void serve() {
        const int fd = ::accept(listener_, nullptr, nullptr);
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            request_.append(buf, static_cast<std::size_t>(n));
            const auto end = request_.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            const auto cl = request_.find("Content-Length: ");
            // 16 is the length of "Content-Length: ", and stoul stops at the line end. Without
            // that header the body counts as empty, so a GET is complete at its blank line.
            const std::size_t bodyLen = cl == std::string::npos ? 0 : std::stoul(request_.substr(cl + 16));
            // A read may return part of the request. With the blank line at offset 100 and a body
            // of 23 bytes, reading goes on until 127 bytes have arrived; replying earlier would
            // leave request() incomplete.
            if (request_.size() >= end + 4 + bodyLen) break;
        }
        ::write(fd, reply_.data(), reply_.size());
        ::close(fd);
    }

    std::string reply_;
    int listener_ = -1;
    int port_ = 0;
    std::string request_;
    std::thread thread_;
};

TEST(CurlTransport, SendsMethodHeadersAndBodyAndReturnsAnyStatus) {
    OneShotServer server(
        "HTTP/1.1 402 Payment Required\r\nContent-Length: 26\r\nConnection: "
        "close\r\n\r\n{\"code\":\"QUOTA_EXCEEDED\"}\n");
    CurlTransport transport;
    HttpRequest req;
    req.method = "POST";
    req.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/v1/translate";
    req.headers = {{"X-Kestro-Surface", "overlay-macos"}, {"Content-Type", "application/json"}};
    req.body = R"({"text":"Привіт"})";
    req.timeoutSeconds = 5;

    const auto outcome = transport.send(req);
    // An HTTP error status such as 402 is still an answer, so the outcome has to be ok.
    ASSERT_TRUE(outcome.ok()) << outcome.error().message;
    EXPECT_EQ(outcome->status, 402);
    EXPECT_EQ(outcome->body, "{\"code\":\"QUOTA_EXCEEDED\"}\n");
    const std::string& raw = server.request();
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(raw.rfind("POST /v1/translate HTTP/1.1\r\n", 0), 0u) << raw;
    EXPECT_NE(raw.find("X-Kestro-Surface: overlay-macos\r\n"), std::string::npos);
    // libcurl can add "Expect: 100-continue" to a POST by itself, and this server never sends the
    // interim answer.
    EXPECT_EQ(raw.find("Expect:"), std::string::npos);
    EXPECT_EQ(raw.substr(raw.size() - req.body->size()), *req.body);
}

TEST(CurlTransport, ReportsTransportFailuresWithoutAResponse) {
    CurlTransport transport;
    // The case relies on nothing listening on port 1 of loopback.
    HttpRequest refused{"GET", "http://127.0.0.1:1/v1/quota", {}, std::nullopt, 5};
    const auto outcome = transport.send(refused);
    ASSERT_FALSE(outcome.ok());
    EXPECT_FALSE(outcome.error().message.empty());

    // libcurl itself can read file URLs, so the transport has to refuse the scheme.
    HttpRequest file{"GET", "file:///etc/hostname", {}, std::nullopt, 5};
    EXPECT_FALSE(transport.send(file).ok()) << "only http and https are spoken";
}

TEST(CurlTransport, FollowsRedirectsOnlyWhenAskedAndNeverToAnotherScheme) {
    {
        OneShotServer server(
            "HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\n\r\n");
        CurlTransport transport;
        HttpRequest req;
        req.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/feed";
        req.timeoutSeconds = 5;
        // followRedirects is left unset, so its default is what is tested.
        const auto answer = transport.send(req);
        ASSERT_TRUE(answer.ok()) << answer.error().message;
        EXPECT_EQ(answer->status, 302) << "a redirect is the answer unless asked to follow";
    }
    OneShotServer server("HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\n\r\n");
    CurlTransport transport;
    HttpRequest req;
    req.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/feed";
    req.timeoutSeconds = 5;
    req.followRedirects = true;
    EXPECT_FALSE(transport.send(req).ok()) << "a redirect to a file was followed";
}

TEST(CurlTransport, FailsAnAnswerLongerThanTheLimit) {
    const std::string big(4096, 'x');
    OneShotServer server("HTTP/1.1 200 OK\r\nContent-Length: 4096\r\nConnection: close\r\n\r\n" + big);
    CurlTransport transport;
    HttpRequest req;
    req.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/feed";
    req.timeoutSeconds = 5;
    // The server announces and sends 4096 bytes, four times this limit.
    req.maxBodyBytes = 1024;
    const auto answer = transport.send(req);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message, "the answer is larger than 1024 bytes");
}

}  // namespace
}  // namespace kestro::native
