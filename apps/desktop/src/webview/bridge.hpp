#pragma once
// The native end of the command bridge for one webview: registers the relay and
// the page object, checks each call (nonce, the view's origin) and answers it.
#include <webkit2/webkit2.h>

#include <atomic>
#include <string>

#include "../commands/dispatcher.hpp"

namespace kestro::desktop::webview {

class Bridge {
  public:
    // `manager` must belong to `view` alone (the message signal does not say which view sent it).
    Bridge(WebKitWebView* view, WebKitUserContentManager* manager, const commands::Dispatcher& dispatcher,
           std::string origin_prefix);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Calls handed to the dispatcher, and calls refused (wrong nonce or origin).
    unsigned accepted_calls() const { return accepted_; }
    unsigned refused_calls() const { return refused_; }

  private:
    static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer self);
    void handle(JSCValue* value, WebKitScriptMessageReply* reply);

    WebKitWebView* view_;
    WebKitUserContentManager* manager_;
    const commands::Dispatcher& dispatcher_;
    std::string origin_prefix_;
    std::string nonce_;
    gulong handler_id_ = 0;
    std::atomic<unsigned> accepted_{0};
    std::atomic<unsigned> refused_{0};
};

}  // namespace kestro::desktop::webview
