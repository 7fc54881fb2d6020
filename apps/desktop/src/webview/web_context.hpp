#pragma once
// The one web engine context of the process: persistent website data and the
// app's own scheme, answered from the embedded front end.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "../assets.hpp"
#include "../config.hpp"
#include "gobject_ptr.hpp"

namespace kestro::desktop::webview {

// The content security policy sent with every page of the app's own scheme: the
// app's own files, plus the network it needs (https APIs and the loopback
// stand-in); frames only from the app itself.
std::string default_content_security_policy();

struct WebContextOptions {
    std::string data_dir;  // website data (local storage, IndexedDB)
    std::string cache_dir;
    std::string content_security_policy = default_content_security_policy();  // empty: none
};

// $XDG_DATA_HOME/<identifier>/webkit and $XDG_CACHE_HOME/<identifier>/webkit.
WebContextOptions default_web_context_options(const AppConfig& config);

class WebContext {
  public:
    WebContext(const AppConfig& config, AssetTable assets, WebContextOptions options);
    ~WebContext();
    WebContext(const WebContext&) = delete;
    WebContext& operator=(const WebContext&) = delete;

    WebKitWebContext* get() const { return context_.get(); }

  private:
    struct SchemeHandler;
    std::unique_ptr<SchemeHandler> scheme_;
    GObjectPtr<WebKitWebsiteDataManager> data_manager_;
    GObjectPtr<WebKitWebContext> context_;
};

}  // namespace kestro::desktop::webview
