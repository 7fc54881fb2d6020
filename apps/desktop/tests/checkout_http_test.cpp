/*
 * Feeds canned bytes through the checkout HTTP request reader and compares the parsed head, body
 * and token, and the formatted responses, with exact expected values. The request tests wrap a
 * string in a fake connection, hand it to a fresh RequestReader, call readHead, and in some cases
 * then call readBody on the same reader. Chunk size and the way the stream finishes are the two
 * things the fake connection varies. The token and response tests need no connection, as they call
 * plain functions on values.
 */
#include "checkout_http.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace kc = kestro::desktop::checkout;

namespace {

// The bytes of one connection, handed out `chunk` bytes per read; `failAtEnd`
// makes the last read a time-out instead of the end of the stream.
kc::ReadFn memoryReader(std::string bytes, std::size_t chunk, bool failAtEnd = false) {
    // The position and the bytes live behind shared pointers because the lambda's captures are
    // const and a ReadFn may be copied: copies then go on from one common position instead of each
    // starting over.
    auto offset = std::make_shared<std::size_t>(0);
    auto data = std::make_shared<std::string>(std::move(bytes));
    return [=](char* buffer, std::size_t size) -> std::ptrdiff_t {
        // Once the bytes run out, further reads give the same answer: 0 for the end of the stream,
        // -1 for a time-out.
        if (*offset == data->size()) return failAtEnd ? -1 : 0;
        // With a nonzero size and chunk this is at least 1 here, so a short read can't be mistaken
        // for the end.
        const std::size_t n = std::min({size, chunk, data->size() - *offset});
        std::memcpy(buffer, data->data() + *offset, n);
        *offset += n;
        return static_cast<std::ptrdiff_t>(n);
    };
}

// Leaves out the blank line that ends a head, so callers append their own CR LF.
std::string headers(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += "X-H" + std::to_string(i) + ": v\r\n";
    return out;
}

}  // namespace

TEST(CheckoutRequest, HeadIsReadWhateverTheReadSizes) {
    // The body holds six bytes against a declared length of 5, so the "!" must stay out of the
    // result. At chunk 4096 the whole request arrives in one read, and readBody has to use what
    // readHead already took in; at chunk 1 each CR LF is split between reads.
    const std::string request =
        "POST /event?token=abc HTTP/1.1\r\nHost: 127.0.0.1\r\ncontent-LENGTH: 5\r\n\r\nhello!";
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
        kc::RequestReader reader(memoryReader(request, chunk));
        kc::RequestHead head;
        ASSERT_EQ(reader.readHead(head), kc::HeadOutcome::complete) << chunk;
        EXPECT_EQ(head.method, "POST");
        EXPECT_EQ(head.target, "/event?token=abc");
        EXPECT_EQ(head.contentLength, 5u);
        EXPECT_EQ(reader.readBody(5), "hello") << chunk;
    }
}

TEST(CheckoutRequest, HeadOutcomes) {
    const std::string longTarget(kc::kMaxLineBytes, 'a');
    // A request line of exactly the cap, its CR LF included.
    const std::string fullLine = "GET /" + std::string(kc::kMaxLineBytes - 16, 'a') + " HTTP/1.1\r\n";
    // "GET /" is 5 bytes and " HTTP/1.1" with its CR LF is 11, hence the 16 taken off the cap
    // above.
    ASSERT_EQ(fullLine.size(), kc::kMaxLineBytes);
    // How the stream stops matters only in the request line: cut by the end of the stream it still
    // counts as complete, cut by a time-out it gives nothing. After a whole request line, a
    // time-out among the headers still gives complete.
    struct Case {
        const char* name;
        std::string bytes;
        bool failAtEnd;
        kc::HeadOutcome outcome;
    } cases[] = {
        {"silent client", "", false, kc::HeadOutcome::nothing},
        {"timed out mid-line", "GET /checkout", true, kc::HeadOutcome::nothing},
        {"line cut by the end of the stream", "GET /checkout?token=x", false, kc::HeadOutcome::complete},
        {"request line not UTF-8", "GET /\xff HTTP/1.1\r\n\r\n", false, kc::HeadOutcome::nothing},
        {"overlong UTF-8", "GET /\xc0\xaf HTTP/1.1\r\n\r\n", false, kc::HeadOutcome::nothing},
        {"request line at the cap", fullLine + "\r\n", false, kc::HeadOutcome::complete},
        {"request line over the cap", "GET /" + longTarget + " HTTP/1.1\r\n\r\n", false,
         kc::HeadOutcome::requestLineTooLong},
        {"header line over the cap", "GET / HTTP/1.1\r\nX: " + longTarget + "\r\n\r\n", false,
         kc::HeadOutcome::headersTooLarge},
        {"as many headers as allowed", "GET / HTTP/1.1\r\n" + headers(kc::kMaxHeaderLines) + "\r\n", false,
         kc::HeadOutcome::complete},
        {"one header too many", "GET / HTTP/1.1\r\n" + headers(kc::kMaxHeaderLines + 1) + "\r\n", false,
         kc::HeadOutcome::headersTooLarge},
        {"headers cut by a time-out", "GET / HTTP/1.1\r\nX: 1\r\n", true, kc::HeadOutcome::complete},
    };
    for (const auto& c : cases) {
        // Reads of 7 bytes make the longer lines span several reads, so the caps are tested on
        // assembled lines.
        kc::RequestReader reader(memoryReader(c.bytes, 7, c.failAtEnd));
        kc::RequestHead head;
        EXPECT_EQ(reader.readHead(head), c.outcome) << c.name;
    }
}

TEST(CheckoutRequest, ContentLengthHeaders) {
    // The name matches in any case with blanks around it, and the value may carry one plus sign.
    // An unusable value is skipped, so 5 then x stays 5, while a later usable one wins, so 5 then
    // 7 gives 7. 18446744073709551615 still fits 64 bits and is cut to kMaxBodyBytes; one more
    // overflows and leaves 0.
    struct Case {
        const char* headerLines;
        std::size_t length;
    } cases[] = {
        {"", 0},
        {"Content-Length: 12\r\n", 12},
        {"CONTENT-LENGTH:12\r\n", 12},
        {"  content-length \t:  +12  \r\n", 12},
        {"Content-Length: ++12\r\n", 0},
        {"Content-Length: -1\r\n", 0},
        {"Content-Length: 1 2\r\n", 0},
        {"Content-Length: 0x10\r\n", 0},
        {"Content-Length:\r\n", 0},
        {"Content-Length: 18446744073709551615\r\n", kc::kMaxBodyBytes},
        {"Content-Length: 18446744073709551616\r\n", 0},  // overflows: as if absent
        {"Content-Length: 65537\r\n", kc::kMaxBodyBytes},
        {"Content-Length: 5\r\nContent-Length: 7\r\n", 7},
        {"Content-Length: 5\r\nContent-Length: x\r\n", 5},
        {"Content-Length 5\r\n", 0},
        {"X-Content-Length: 5\r\n", 0},
        {"Content-Length: 5\n", 5},
    };
    for (const auto& c : cases) {
        kc::RequestReader reader(
            memoryReader(std::string("POST /event HTTP/1.1\r\n") + c.headerLines + "\r\n", 64));
        kc::RequestHead head;
        // Even a malformed length leaves the head complete; only contentLength shows the
        // difference.
        ASSERT_EQ(reader.readHead(head), kc::HeadOutcome::complete) << c.headerLines;
        EXPECT_EQ(head.contentLength, c.length) << c.headerLines;
    }
}

TEST(CheckoutRequest, BodyEndsEarlyOnEndOrTimeout) {
    for (bool failAtEnd : {false, true}) {
        // Only 5 of the 10 declared bytes arrive, and readBody gives nullopt rather than the
        // partial text, for either ending.
        kc::RequestReader reader(
            memoryReader("POST /event HTTP/1.1\r\nContent-Length: 10\r\n\r\nshort", 4, failAtEnd));
        kc::RequestHead head;
        ASSERT_EQ(reader.readHead(head), kc::HeadOutcome::complete);
        EXPECT_EQ(reader.readBody(head.contentLength), std::nullopt);
    }
}

TEST(CheckoutRequest, TokenIsTheFirstExactTokenParameterAsWritten) {
    // The target splits at its first "?", so "/a?b?token=c" has one parameter, named "b?token",
    // and no token. A value runs on past further "=" and "?" signs and is not percent-decoded. An
    // absent token and an empty one both come back as "".
    struct Case {
        const char* target;
        const char* path;
        const char* token;
    } cases[] = {
        {"/checkout?token=abc", "/checkout", "abc"},
        {"/checkout?x=1&token=abc", "/checkout", "abc"},
        {"/checkout?token=abc&token=def", "/checkout", "abc"},
        {"/checkout?token=a%62c", "/checkout", "a%62c"},
        {"/checkout?token=abc=d", "/checkout", "abc=d"},
        {"/checkout?Token=abc", "/checkout", ""},
        {"/checkout?tokens=abc&token", "/checkout", ""},
        {"/checkout?&&token=", "/checkout", ""},
        {"/checkout", "/checkout", ""},
        {"/a?b?token=c", "/a", ""},
        {"/a?token=c?d", "/a", "c?d"},
    };
    for (const auto& c : cases) {
        const auto [path, query] = kc::splitTarget(c.target);
        EXPECT_EQ(path, c.path) << c.target;
        EXPECT_EQ(kc::queryToken(query), c.token) << c.target;
    }
}

TEST(CheckoutResponse, StatusLineLengthCloseThenExtraHeaders) {
    // Content-Length counts bytes, not characters: 3 for the opening tag, 2 for é in UTF-8 and 4
    // for the closing tag make 9.
    kc::Response page{
        200, "<p>é</p>", {{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}}};
    EXPECT_EQ(kc::formatResponse(page),
              "HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\nContent-Type: text/html; "
              "charset=utf-8\r\nCache-Control: no-store\r\n\r\n<p>é</p>");
    EXPECT_EQ(kc::formatResponse(kc::textResponse(403, "Forbidden")),
              "HTTP/1.1 403 Forbidden\r\nContent-Length: 9\r\nConnection: close\r\n\r\nForbidden");
    // A 204 goes out without a Content-Length line, not with a zero one.
    EXPECT_EQ(kc::formatResponse(kc::Response{204, "", {{"Cache-Control", "no-store"}}}),
              "HTTP/1.1 204 No Content\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n");
    // The reason phrase comes from the status code, not from the body text, which is just "Error"
    // here.
    EXPECT_EQ(kc::formatResponse(kc::textResponse(500, "Error")),
              "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\nConnection: close\r\n\r\nError");
}
