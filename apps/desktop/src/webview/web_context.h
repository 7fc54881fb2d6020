#pragma once
// The one web engine context of the process: persistent website data and the
// app's own scheme, answered from the embedded front end.
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "../assets.h"
#include "../config.h"
#include "kestro/native/glib_ptr.h"

namespace kestro::desktop::webview {

// The content security policy sent with every page of the app's own scheme: the
// app's own files, plus the network it needs (https APIs and the loopback
// stand-in); frames only from the app itself.
std::string defaultContentSecurityPolicy();

struct WebContextOptions {
    std::string dataDir;  // website data (local storage, IndexedDB)
    std::string cacheDir;
    std::string contentSecurityPolicy = defaultContentSecurityPolicy();  // empty: none
};

// $XDG_DATA_HOME/<identifier>/webkit and $XDG_CACHE_HOME/<identifier>/webkit.
WebContextOptions defaultWebContextOptions(const AppConfig& config);

class WebContext {
  public:
    WebContext(const AppConfig& config, AssetTable assets, WebContextOptions options);
    ~WebContext();
    WebContext(const WebContext&) = delete;
    WebContext& operator=(const WebContext&) = delete;

    WebKitWebContext* get() const { return context_.get(); }

    // Set when website data (local storage, IndexedDB: what keeps the writer signed in
    // and unsaved text on this computer) lasts only until the program ends.
    struct StorageProblem {
        std::string directory;
        std::string cause;
    };
    const std::optional<StorageProblem>& storageProblem() const { return storageProblem_; }

    // A download of the page has ended: saved (`path` is where) or not. A web view shows
    // nothing of its downloads, so the page is told, and tells the writer.
    struct DownloadEnd {
        std::string path;
        bool saved = false;
    };
    void onDownloadEnded(std::function<void(const DownloadEnd&)> handler) {
        downloadEnded_ = std::move(handler);
    }

  private:
    static void onDownloadStarted(WebKitWebContext* context, WebKitDownload* download, gpointer);
    static gboolean onDecideDestination(WebKitDownload* download, const gchar* suggested, gpointer);
    static void onDownloadFailed(WebKitDownload* download, GError* error, gpointer);
    static void onDownloadFinished(WebKitDownload* download, gpointer self);

    struct SchemeHandler;
    std::unique_ptr<SchemeHandler> scheme_;
    native::GObjectPtr<WebKitWebsiteDataManager> dataManager_;
    native::GObjectPtr<WebKitWebContext> context_;
    std::optional<StorageProblem> storageProblem_;
    std::function<void(const DownloadEnd&)> downloadEnded_;
};

}  // namespace kestro::desktop::webview
