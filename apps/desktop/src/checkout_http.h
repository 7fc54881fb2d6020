// The little HTTP the checkout bridge speaks: one request per connection, read
// through a fixed buffer with every line and the header count capped, and one
// answer written with "Connection: close". The reader works on any byte stream,
// so the socket, the tests and the fuzzer share it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestro::desktop::checkout {

inline constexpr std::size_t kReadBufferBytes = 8192;
// A request line or header line, its line end included.
inline constexpr std::size_t kMaxLineBytes = 8192;
inline constexpr std::size_t kMaxHeaderLines = 64;
inline constexpr std::size_t kMaxBodyBytes = 65536;

// Reads up to `size` bytes: the count, 0 at the end of the stream, or a negative
// number on a failure or time-out.
using ReadFn = std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;

struct RequestHead {
    std::string method;             // first word of the request line, empty if none
    std::string target;             // second word, empty if none
    std::size_t contentLength = 0;  // capped at kMaxBodyBytes
};

enum class HeadOutcome {
    complete,
    nothing,  // no readable request line: close without an answer
    requestLineTooLong,
    headersTooLarge,  // a header line too long, or too many of them
};

class RequestReader {
  public:
    explicit RequestReader(ReadFn read);

    HeadOutcome readHead(RequestHead& head);
    // Exactly `length` bytes after the head; nothing when the stream ends or
    // times out first.
    std::optional<std::string> readBody(std::size_t length);

  private:
    enum class LineStatus { line, end, failed, tooLong };
    LineStatus readLine(std::string& line);
    std::ptrdiff_t fill();  // refills the empty buffer; answers what the read answered

    ReadFn read_;
    std::array<char, kReadBufferBytes> buffer_{};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

// The value of a Content-Length header: decimal digits after white space and an
// optional single "+"; nothing when it is not a number or overflows 64 bits.
std::optional<std::uint64_t> parseContentLength(std::string_view value);

// Path and query of a request target, split at the first "?".
std::pair<std::string_view, std::string_view> splitTarget(std::string_view target);

// The raw text after "token=" of the first "&"-separated query piece named
// exactly "token" (no percent-decoding); empty when there is none.
std::string_view queryToken(std::string_view query);

struct Response {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // after the fixed ones
};

Response textResponse(int status, std::string body);

// Status line, Content-Length (not for 204), "Connection: close", the extra
// headers, an empty line and the body; CR LF line ends.
std::string formatResponse(const Response& response);

bool isUtf8(std::string_view text);

}  // namespace kestro::desktop::checkout
