#pragma once
// The native end of the command bridge for one webview: registers the relay and
// the page object, checks each call (nonce, the sending frame, the view's origin)
// and answers it.
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <string>

#include "../bridge_protocol.h"

namespace kestro::desktop::webview {

// Answers one accepted call: the command name, its arguments, and the reply, which
// must be called exactly once, on the window thread.
using CallHandler = std::function<void(const std::string& command, const bridge::Json& args,
                                       std::function<void(native::Result<bridge::Json>)> reply)>;

class Bridge {
  public:
    // `manager` must belong to `view` alone (the message signal does not say which view sent it).
    Bridge(WebKitWebView* view, WebKitUserContentManager* manager, CallHandler handler,
           std::string originPrefix);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Calls handed to the handler, and calls refused (wrong nonce or origin).
    unsigned acceptedCalls() const { return accepted_; }
    unsigned refusedCalls() const { return refused_; }

  private:
    static gboolean onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                              gpointer self);
    void handle(JSCValue* value, WebKitScriptMessageReply* reply);

    WebKitWebView* view_;
    WebKitUserContentManager* manager_;
    CallHandler handler_;
    std::string originPrefix_;
    std::string nonce_;
    gulong handlerId_ = 0;
    std::atomic<unsigned> accepted_{0};
    std::atomic<unsigned> refused_{0};
};

}  // namespace kestro::desktop::webview
