/*
 * Reads one HTTP request from a byte source through a fixed buffer and formats the answer.
 * RequestReader must read the head first and then the body, since both use up the same buffer.
 * Line length, header count and body length are all capped, which bounds the memory a request can
 * take. The helpers that split the target return views into the caller's text and copy nothing.
 */
#include "checkout_http.h"

#include <algorithm>
#include <cstring>

#include "ascii.h"

namespace kestro::desktop::checkout {

namespace {

// Takes the next word off the front of `text` and returns a view into the same characters; once no
// word is left the result is empty.
std::string_view nextWord(std::string_view& text) {
    while (!text.empty() && ascii::isSpace(text.front())) text.remove_prefix(1);
    std::size_t n = 0;
    while (n < text.size() && !ascii::isSpace(text[n])) ++n;
    std::string_view word = text.substr(0, n);
    text.remove_prefix(n);
    return word;
}

const char* statusText(int status) {
    switch (status) {
        case 200:
            return "200 OK";
        case 204:
            return "204 No Content";
        case 400:
            return "400 Bad Request";
        case 403:
            return "403 Forbidden";
        case 404:
            return "404 Not Found";
        case 414:
            return "414 URI Too Long";
        case 431:
            return "431 Request Header Fields Too Large";
        default:
            return "500 Internal Server Error";
    }
}

}  // namespace

RequestReader::RequestReader(ReadFn read) : read_(std::move(read)) {}

// Overwrites the buffer, so it may be called only when begin_ has reached end_. After a failure or
// the end of the stream the buffer counts as empty.
std::ptrdiff_t RequestReader::fill() {
    begin_ = 0;
    end_ = 0;
    const std::ptrdiff_t n = read_(buffer_.data(), buffer_.size());
    // The cap keeps end_ inside the buffer even if the read function reports more than it was
    // given room for.
    if (n > 0) end_ = std::min(static_cast<std::size_t>(n), buffer_.size());
    return n;
}

// A failed read ends the line as a failure even when part of it arrived: a
// request cut by a time-out is not a request.
RequestReader::LineStatus RequestReader::readLine(std::string& line) {
    // The line keeps its newline, so a blank line arrives as "\n" or "\r\n" and cannot be confused
    // with the end of the stream.
    line.clear();
    for (;;) {
        if (begin_ == end_) {
            const std::ptrdiff_t n = fill();
            if (n < 0) return LineStatus::failed;
            // Text before the end of the stream counts as a last line even without a newline.
            if (n == 0) return line.empty() ? LineStatus::end : LineStatus::line;
        }
        const char* start = buffer_.data() + begin_;
        const std::size_t available = end_ - begin_;
        const void* newline = std::memchr(start, '\n', available);
        const std::size_t take =
            newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - start) + 1 : available;
        // Checked before appending, so `line` never grows past the limit. The newline counts
        // towards it.
        if (line.size() + take > kMaxLineBytes) return LineStatus::tooLong;
        line.append(start, take);
        begin_ += take;
        if (newline) return LineStatus::line;
    }
}

HeadOutcome RequestReader::readHead(RequestHead& head) {
    head = RequestHead{};
    std::string line;
    switch (readLine(line)) {
        case LineStatus::line:
            break;
        case LineStatus::tooLong:
            return HeadOutcome::requestLineTooLong;
        case LineStatus::end:
        case LineStatus::failed:
            return HeadOutcome::nothing;
    }
    if (!isUtf8(line)) return HeadOutcome::nothing;
    // "GET /checkout?token=ab HTTP/1.1" gives the method "GET" and the target
    // "/checkout?token=ab". The version after them is not looked at.
    std::string_view words = line;
    head.method = nextWord(words);
    head.target = nextWord(words);

    for (std::size_t count = 0;; ++count) {
        const LineStatus status = readLine(line);
        if (status == LineStatus::tooLong) return HeadOutcome::headersTooLarge;
        if (status != LineStatus::line || line == "\n" || line == "\r\n") break;
        // A line that is not text ends the headers, as the end of the stream would.
        if (!isUtf8(line)) break;
        // Comes after the blank-line test, so exactly kMaxHeaderLines headers followed by a blank
        // line pass, and one header more is refused.
        if (count == kMaxHeaderLines) return HeadOutcome::headersTooLarge;
        const std::string_view text = line;
        const auto colon = text.find(':');
        if (colon == std::string_view::npos) continue;
        if (!ascii::equalsIgnoringCase(ascii::trim(text.substr(0, colon)), "content-length")) continue;
        // A later valid header overrides an earlier one; an unreadable one changes nothing.
        if (auto length = parseContentLength(text.substr(colon + 1))) {
            // The minimum is taken in 64 bits before narrowing, so a huge length becomes
            // kMaxBodyBytes rather than a wrapped small number. readBody then reads no further
            // than that.
            head.contentLength = static_cast<std::size_t>(std::min<std::uint64_t>(*length, kMaxBodyBytes));
        }
    }
    return HeadOutcome::complete;
}

// Uses up the bytes left over from the headers before it reads more. If the stream ends or fails
// before `length` bytes, the partial body is thrown away.
std::optional<std::string> RequestReader::readBody(std::size_t length) {
    std::string body;
    // Reserving up front is bounded because readHead has already capped the length.
    body.reserve(length);
    while (body.size() < length) {
        if (begin_ == end_ && fill() <= 0) return std::nullopt;
        const std::size_t take = std::min(end_ - begin_, length - body.size());
        body.append(buffer_.data() + begin_, take);
        begin_ += take;
    }
    return body;
}

std::optional<std::uint64_t> parseContentLength(std::string_view value) {
    value = ascii::trim(value);
    // A single leading plus is accepted, so "+12" gives 12, while "++12" and "-1" fail the digit
    // test below.
    if (value.starts_with("+")) value.remove_prefix(1);
    if (value.empty()) return std::nullopt;
    std::uint64_t number = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests for overflow without causing it. At 1844674407370955161 a further digit 5 gives
        // exactly UINT64_MAX and passes, while a 6 lowers the bound to 1844674407370955160 and is
        // refused.
        if (number > (UINT64_MAX - digit) / 10) return std::nullopt;
        number = number * 10 + digit;
    }
    return number;
}

// Splits at the first question mark only, so "/event?token=a?b" gives "/event" and "token=a?b".
std::pair<std::string_view, std::string_view> splitTarget(std::string_view target) {
    const auto question = target.find('?');
    if (question == std::string_view::npos) return {target, {}};
    return {target.substr(0, question), target.substr(question + 1)};
}

// For "x=1&token=ab" the first piece is skipped and "ab" returned. The first token wins, its value
// is not percent-decoded, and a missing token looks the same as an empty one.
std::string_view queryToken(std::string_view query) {
    for (;;) {
        const auto amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        if (piece.starts_with("token=")) return piece.substr(6);
        if (amp == std::string_view::npos) return {};
        query.remove_prefix(amp + 1);
    }
}

Response textResponse(int status, std::string body) { return Response{status, std::move(body), {}}; }

// Connection: close matches the one request served per connection. Header names and values are
// written as they are, so callers must pass them without line breaks.
std::string formatResponse(const Response& response) {
    std::string out = "HTTP/1.1 ";
    out += statusText(response.status);
    out += "\r\n";
    // A 204 answer carries no length (RFC 9110, section 8.6).
    if (response.status != 204) out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    out += "Connection: close\r\n";
    for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
    out += "\r\n";
    out += response.body;
    return out;
}

// Builds each code point from its bytes: c3 a9 starts with 3, then 3 << 6 | 0x29 gives 0xe9. Empty
// text is valid.
bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t point = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xc2 && c <= 0xdf) {
            extra = 1;
            point = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            extra = 2;
            point = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            extra = 3;
            point = c & 0x07;
        } else {
            // Stray continuation bytes land here, as do c0 and c1, which could only begin overlong
            // forms, and f5 to ff, which lie beyond Unicode.
            return false;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            point = (point << 6) | (next & 0x3f);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((extra == 2 && point < 0x800) || (extra == 3 && point < 0x10000) || point > 0x10ffff ||
            (point >= 0xd800 && point <= 0xdfff)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

}  // namespace kestro::desktop::checkout
