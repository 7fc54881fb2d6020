/*
 * Sends one HTTP request with libcurl and blocks until it ends. send() builds the header list,
 * sets the options, performs the transfer and gathers the body through appendBody. A transport
 * failure comes back as an error text without a response, and a finished exchange as a response
 * whatever its status.
 */
#include "curl_transport.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace kestro::overlay {
namespace {

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// libcurl aborts the transfer when the returned count differs from what it passed in.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

}  // namespace

CurlTransport::CurlTransport() {
    static std::once_flag once;
    // Global setup must happen once per process, however many transports are built.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlTransport::~CurlTransport() = default;

HttpOutcome CurlTransport::send(const HttpRequest& request) {
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) return {std::nullopt, "could not start an HTTP request"};
    CURL* h = curl.get();

    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const auto& [name, value] : request.headers) {
        const std::string line = name + ": " + value;
        curl_slist* next = curl_slist_append(headers.get(), line.c_str());
        if (!next) return {std::nullopt, "out of memory"};
        // `next` is the head of the same list, so resetting without releasing first would free the
        // nodes just extended.
        headers.release();
        headers.reset(next);
    }
    // curl would otherwise add "Expect: 100-continue" to larger bodies.
    curl_slist* next = curl_slist_append(headers.get(), "Expect:");
    headers.release();
    headers.reset(next);

    std::string body;
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(request.timeoutSeconds));
    // Keeps libcurl from using signals for timeouts, which matters in a process with threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is handed back as it is, so a 302 reaches the caller as status 302.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    if (request.body) {
        // libcurl keeps this pointer without copying, so the request has to outlive the transfer.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    } else if (request.method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK) {
        return {std::nullopt, errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(rc))};
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return {HttpResponse{static_cast<int>(status), std::move(body)}, {}};
}

}  // namespace kestro::overlay
