#include "bridge.hpp"

#include "../bridge_protocol.hpp"
#include "gobject_ptr.hpp"

namespace kestro::desktop::webview {

namespace {

void add_top_frame_script(WebKitUserContentManager* manager, const std::string& source, const char* world,
                          const std::string& origin_prefix) {
    const std::string pattern = origin_prefix + "*";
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

Bridge::Bridge(WebKitWebView* view, WebKitUserContentManager* manager, const commands::Dispatcher& dispatcher,
               std::string origin_prefix)
    : view_(view),
      manager_(manager),
      dispatcher_(dispatcher),
      origin_prefix_(std::move(origin_prefix)),
      nonce_(bridge::make_nonce()) {
    // Only a handler in an isolated world: a page-world handler could be called by any
    // frame of any origin, and the message would not say which.
    webkit_user_content_manager_register_script_message_handler_with_reply(manager_, bridge::kHandler,
                                                                           bridge::kWorld);
    handler_id_ = g_signal_connect(manager_, "script-message-with-reply-received::kestro",
                                   G_CALLBACK(on_message), this);
    add_top_frame_script(manager_, bridge::relay_script(nonce_), bridge::kWorld, origin_prefix_);
    add_top_frame_script(manager_, bridge::page_script(), nullptr, origin_prefix_);
}

Bridge::~Bridge() {
    if (handler_id_) g_signal_handler_disconnect(manager_, handler_id_);
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                            gpointer self) {
    static_cast<Bridge*>(self)->handle(value, reply);
    return TRUE;
}

void Bridge::handle(JSCValue* value, WebKitScriptMessageReply* reply) {
    const char* uri = webkit_web_view_get_uri(view_);
    GCharPtr text(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
    auto call = text ? bridge::read_call(text.get(), nonce_) : Result<bridge::Call>(Error{"rejected"});
    if (!call || !uri || !bridge::is_app_page(uri, origin_prefix_)) {
        ++refused_;
        webkit_script_message_reply_return_error_message(reply, "rejected");
        return;
    }
    ++accepted_;
    // The answer may come later (asynchronous commands): keep the reply and its context.
    webkit_script_message_reply_ref(reply);
    JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
    dispatcher_.dispatch(call.value().command, call.value().args,
                         [reply, context](Result<commands::Json> result) {
                             const std::string answer = bridge::encode_reply(result);
                             GObjectPtr<JSCValue> js(jsc_value_new_string(context, answer.c_str()));
                             webkit_script_message_reply_return_value(reply, js.get());
                             webkit_script_message_reply_unref(reply);
                             g_object_unref(context);
                         });
}

}  // namespace kestro::desktop::webview
