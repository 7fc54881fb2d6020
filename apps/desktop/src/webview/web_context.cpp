#include "web_context.h"

#include <libsoup/soup.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "../downloads.h"

namespace kestro::desktop::webview {

std::string defaultContentSecurityPolicy() {
    return "default-src 'self'; "
           "script-src 'self' 'wasm-unsafe-eval'; "
           "style-src 'self' 'unsafe-inline'; "
           "img-src 'self' data: blob: https: http://127.0.0.1:* http://localhost:*; "
           "font-src 'self' data:; "
           "media-src 'self' data: blob: https:; "
           "connect-src 'self' data: blob: https: wss: http://127.0.0.1:* http://localhost:* "
           "ws://127.0.0.1:* "
           "ws://localhost:*; "
           "worker-src 'self' blob:; "
           "frame-src 'self'; "
           "object-src 'none'; "
           "base-uri 'self'";
}

WebContextOptions defaultWebContextOptions(const AppConfig& config) {
    WebContextOptions o;
    o.dataDir = std::string(g_get_user_data_dir()) + "/" + config.identifier + "/webkit";
    o.cacheDir = std::string(g_get_user_cache_dir()) + "/" + config.identifier + "/webkit";
    return o;
}

struct WebContext::SchemeHandler {
    AssetServer assets;
    std::string host;
    std::string contentSecurityPolicy;

    static void onRequest(WebKitURISchemeRequest* request, gpointer data) {
        static_cast<SchemeHandler*>(data)->answer(request);
    }

    void fail(WebKitURISchemeRequest* request, const std::string& message) {
        native::GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str()));
        webkit_uri_scheme_request_finish_error(request, error.get());
    }

    void answer(WebKitURISchemeRequest* request) {
        const char* uri = webkit_uri_scheme_request_get_uri(request);
        native::GUriPtr parsed(g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr));
        if (!parsed) {
            fail(request, "malformed address");
            return;
        }
        const char* parsedHost = g_uri_get_host(parsed.get());
        const bool rightHost = parsedHost && host == parsedHost;
        if (!rightHost) {
            fail(request, "unknown host");
            return;
        }
        const char* path = webkit_uri_scheme_request_get_path(request);
        auto served = assets.serve(path ? path : "/");
        if (!served) {
            fail(request, served.error().message);
            return;
        }
        auto* body = new std::string(std::move(served.value().bytes));
        native::GBytesPtr bytes(g_bytes_new_with_free_func(
            body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body));
        native::GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
        const gint64 length = static_cast<gint64>(g_bytes_get_size(bytes.get()));
        native::GObjectPtr<WebKitURISchemeResponse> response(
            webkit_uri_scheme_response_new(stream.get(), length));
        webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
        webkit_uri_scheme_response_set_content_type(response.get(), served.value().contentType.c_str());
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        // The type goes into the headers too: the response's own type field alone is not
        // seen by the style-sheet loader once headers are set.
        soup_message_headers_set_content_type(headers, served.value().contentType.c_str(), nullptr);
        soup_message_headers_append(headers, "Cache-Control",
                                    std::string(cacheControlFor(served.value().key)).c_str());
        soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
        if (!contentSecurityPolicy.empty()) {
            soup_message_headers_append(headers, "Content-Security-Policy", contentSecurityPolicy.c_str());
        }
        webkit_uri_scheme_response_set_http_headers(response.get(), headers);
        webkit_uri_scheme_request_finish_with_response(request, response.get());
    }
};

namespace {

// Creates `dir` (mode 0700) when missing; why it cannot hold files otherwise.
std::optional<std::string> prepareDirectory(const std::string& dir) {
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0 || access(dir.c_str(), W_OK | X_OK) != 0) {
        return std::string(g_strerror(errno));
    }
    return std::nullopt;
}

}  // namespace

WebContext::WebContext(const AppConfig& config, AssetTable assets, WebContextOptions options)
    : scheme_(new SchemeHandler{AssetServer(assets), config.appHost, options.contentSecurityPolicy}) {
    if (auto cause = prepareDirectory(options.dataDir)) {
        // The app still works for this session, in memory, and the writer is told that
        // signing in will not last instead of being signed out at every start unawares.
        storageProblem_ = StorageProblem{options.dataDir, *cause};
        dataManager_.reset(webkit_website_data_manager_new_ephemeral());
    } else {
        // A cache that cannot be written only costs speed.
        (void)prepareDirectory(options.cacheDir);
        dataManager_.reset(webkit_website_data_manager_new("base-data-directory", options.dataDir.c_str(),
                                                           "base-cache-directory", options.cacheDir.c_str(),
                                                           nullptr));
    }
    context_.reset(webkit_web_context_new_with_website_data_manager(dataManager_.get()));

    // Secure (a secure context for crypto and storage), CORS-enabled, and display-isolated
    // so that a page of another origin can neither frame nor load the app's files. Never
    // "local": that stops module scripts and fetch.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, config.appScheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config.appScheme.c_str());
    webkit_security_manager_register_uri_scheme_as_display_isolated(security, config.appScheme.c_str());
    webkit_web_context_register_uri_scheme(context_.get(), config.appScheme.c_str(),
                                           &SchemeHandler::onRequest, scheme_.get(), nullptr);
    g_signal_connect(context_.get(), "download-started", G_CALLBACK(&WebContext::onDownloadStarted), this);
}

// A download (an export of the page) goes to the writer's download folder under a name
// no earlier file has: WebKit never overwrites, and a second "references.bib" would
// otherwise fail without a word.
void WebContext::onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(&WebContext::onDecideDestination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(&WebContext::onDownloadFailed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(&WebContext::onDownloadFinished), self);
}

namespace {
constexpr const char* kDownloadFailed = "kestro-download-failed";
}

// WebKit reports a failure as "failed" followed by "finished".
void WebContext::onDownloadFailed(WebKitDownload* download, GError*, gpointer) {
    g_object_set_data(G_OBJECT(download), kDownloadFailed, GINT_TO_POINTER(1));
}

void WebContext::onDownloadFinished(WebKitDownload* download, gpointer self) {
    const auto* context = static_cast<const WebContext*>(self);
    if (!context->downloadEnded_) return;
    DownloadEnd end;
    end.saved = g_object_get_data(G_OBJECT(download), kDownloadFailed) == nullptr;
    if (const gchar* destination = webkit_download_get_destination(download)) {
        native::GCharPtr path(g_filename_from_uri(destination, nullptr, nullptr));
        if (path) end.path = path.get();
    }
    context->downloadEnded_(end);
}

gboolean WebContext::onDecideDestination(WebKitDownload* download, const gchar* suggested, gpointer) {
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    const std::string dir = folder ? folder : g_get_home_dir();
    (void)g_mkdir_with_parents(dir.c_str(), 0700);
    const std::string path =
        uniqueDownloadPath(dir, safeDownloadName(suggested ? suggested : ""),
                           [](const std::string& p) { return g_file_test(p.c_str(), G_FILE_TEST_EXISTS); });
    native::GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    if (!uri) return FALSE;
    webkit_download_set_destination(download, uri.get());
    return TRUE;
}

WebContext::~WebContext() = default;

}  // namespace kestro::desktop::webview
