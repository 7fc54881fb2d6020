#include "bridge.h"

#include <memory>

#include "../bridge_protocol.h"
#include "kestro/native/glib_ptr.h"

namespace kestro::desktop::webview {

namespace {

void addTopFrameScript(WebKitUserContentManager* manager, const std::string& source, const char* world,
                       const std::string& originPrefix) {
    const std::string pattern = originPrefix + "*";
    const char* allow[] = {pattern.c_str(), nullptr};
    WebKitUserScript* script =
        world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, allow,
                                                 nullptr)
              : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

}  // namespace

Bridge::Bridge(WebKitWebView* view, WebKitUserContentManager* manager, CallHandler handler,
               std::string originPrefix)
    : view_(view),
      manager_(manager),
      handler_(std::move(handler)),
      originPrefix_(std::move(originPrefix)),
      nonce_(bridge::makeNonce()) {
    // Only a handler in an isolated world: a page-world handler could be called by any
    // frame of any origin, and the message would not say which.
    webkit_user_content_manager_register_script_message_handler_with_reply(manager_, bridge::kHandler,
                                                                           bridge::kWorld);
    handlerId_ =
        g_signal_connect(manager_, "script-message-with-reply-received::kestro", G_CALLBACK(onMessage), this);
    addTopFrameScript(manager_, bridge::relayScript(nonce_), bridge::kWorld, originPrefix_);
    addTopFrameScript(manager_, bridge::pageScript(), nullptr, originPrefix_);
}

Bridge::~Bridge() {
    if (handlerId_) g_signal_handler_disconnect(manager_, handlerId_);
}

gboolean Bridge::onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer self) {
    static_cast<Bridge*>(self)->handle(value, reply);
    return TRUE;
}

void Bridge::handle(JSCValue* value, WebKitScriptMessageReply* reply) {
    const char* uri = webkit_web_view_get_uri(view_);
    native::GCharPtr text(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
    // The manager belongs to this view alone, so the sender is this view; the call
    // says which of its frames sent it, and the view must still show the app.
    auto call = text ? bridge::readCall(text.get(), nonce_, originPrefix_)
                     : native::Result<bridge::Call>(native::Error{"rejected"});
    if (!call || !uri || !bridge::isAppPage(uri, originPrefix_)) {
        ++refused_;
        webkit_script_message_reply_return_error_message(reply, "rejected");
        return;
    }
    ++accepted_;
    // The answer may come later (asynchronous commands): keep the reply and its context.
    std::shared_ptr<WebKitScriptMessageReply> held(webkit_script_message_reply_ref(reply),
                                                   webkit_script_message_reply_unref);
    std::shared_ptr<JSCContext> context(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))),
                                        native::FreeWith<g_object_unref>());
    handler_(call.value().command, call.value().args, [held, context](native::Result<bridge::Json> result) {
        const std::string answer = bridge::encodeReply(result);
        native::GObjectPtr<JSCValue> js(jsc_value_new_string(context.get(), answer.c_str()));
        webkit_script_message_reply_return_value(held.get(), js.get());
    });
}

}  // namespace kestro::desktop::webview
