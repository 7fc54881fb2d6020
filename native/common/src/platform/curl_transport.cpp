/*
 * Performs one blocking HTTP request per send call with libcurl, on a fresh easy handle that is
 * released on return. The request is turned into curl options, appendBody collects the answer in a
 * Sink under the size limit, and the outcome becomes either an HttpResponse or an Error in words.
 * Calls share no handle or buffer; the one process-wide step is curl's global setup, done by the
 * constructor.
 */
#include "kestro/native/platform/curl_transport.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace kestro::native {
namespace {

struct CurlCleanup {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using CurlPtr = std::unique_ptr<CURL, CurlCleanup>;
struct CurlListFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlListPtr = std::unique_ptr<curl_slist, CurlListFree>;

struct Sink {
    std::string body;
    // Zero means no limit.
    std::size_t limit = 0;
    bool overflowed = false;
};

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* out) {
    auto* sink = static_cast<Sink*>(out);
    const std::size_t n = size * count;
    // With a limit of 10 and 8 bytes held, a piece of 3 is refused whole. The flag lets send tell
    // this stop from a real write error.
    if (sink->limit && sink->body.size() + n > sink->limit) {
        sink->overflowed = true;
        return 0;  // curl ends the transfer with a write error
    }
    sink->body.append(data, n);
    return n;
}

// Appends a header line; false when curl is out of memory (the list stays whole).
bool appendHeader(CurlListPtr& list, const std::string& line) {
    // curl returns the head of the same list, so the old pointer must be released before the
    // reset, which would otherwise free the list just extended.
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (!next) return false;
    (void)list.release();
    list.reset(next);
    return true;
}

}  // namespace

CurlTransport::CurlTransport() {
    static std::once_flag once;
    // call_once keeps transports created on several threads from running the global setup at the
    // same time or twice.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlTransport::~CurlTransport() = default;

Result<HttpResponse> CurlTransport::send(const HttpRequest& request) {
    CurlPtr curl(curl_easy_init());
    if (!curl) return Error{"could not start an HTTP request"};
    CURL* h = curl.get();

    CurlListPtr headers;
    for (const auto& [name, value] : request.headers) {
        if (!appendHeader(headers, name + ": " + value)) return Error{"out of memory"};
    }
    // curl would otherwise add "Expect: 100-continue" to larger bodies.
    if (!appendHeader(headers, "Expect:")) return Error{"out of memory"};

    Sink sink;
    sink.limit = request.maxBodyBytes;
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // curl does not copy this list, so `headers` has to live until the transfer is over.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(request.timeoutSeconds));
    // Zero or less leaves curl's own connect timeout in force.
    if (request.connectTimeoutSeconds > 0) {
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connectTimeoutSeconds));
    }
    // Keeps curl from using signals for timeouts, which would affect the whole multithreaded
    // process.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // The restriction is repeated for redirects, so a server cannot send the transfer on to
    // another scheme such as file.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    if (request.body) {
        // curl reads straight from the request's buffer, which must stay unchanged until the
        // transfer ends. The explicit size allows zero bytes inside the body.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    } else if (request.method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode rc = curl_easy_perform(h);
    // Checked before rc, which in this case would merely report a write error.
    if (sink.overflowed) {
        return Error{"the answer is larger than " + std::to_string(request.maxBodyBytes) + " bytes"};
    }
    if (rc != CURLE_OK)
        return Error{errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(rc))};
    // A status such as 404 is still a successful Result; judging it is left to the caller.
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return HttpResponse{static_cast<int>(status), std::move(sink.body)};
}

}  // namespace kestro::native
