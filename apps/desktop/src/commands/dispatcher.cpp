/*
 * Takes a command by name from lookup to answer. The fixed table gives its arguments and thread,
 * and the bodies are installed separately by name, so a command can be known yet have no body.
 * dispatch() refuses in a set order: unknown name, unfit arguments, then no body. A sync body
 * answers before dispatch() returns; an async one runs as a job of the executor, which then posts
 * the answer to the window thread.
 */
#include "dispatcher.h"

#include <memory>
#include <stdexcept>

namespace kestro::desktop::commands {

namespace {

// Worded to follow "must be" in checkArguments, as in "invalid arguments for command
// open_external: `url` must be a string".
const char* typeWords(ArgType type) {
    switch (type) {
        case ArgType::string:
            return "a string";
        case ArgType::boolean:
            return "a boolean";
        case ArgType::nullableString:
            return "a string or null";
        case ArgType::bounds:
            return "an object with numbers x, y, width, height and boolean visible";
    }
    return "";
}

// Whole and fractional numbers both count, and extra keys are ignored. Negative or zero sizes pass
// too, since only the types are looked at.
bool isBounds(const Json& v) {
    if (!v.is_object()) return false;
    for (const char* key : {"x", "y", "width", "height"}) {
        auto it = v.find(key);
        if (it == v.end() || !it->is_number()) return false;
    }
    auto visible = v.find("visible");
    return visible != v.end() && visible->is_boolean();
}

bool fits(ArgType type, const Json& v) {
    switch (type) {
        case ArgType::string:
            return v.is_string();
        case ArgType::boolean:
            return v.is_boolean();
        case ArgType::nullableString:
            return v.is_string() || v.is_null();
        case ArgType::bounds:
            return isBounds(v);
    }
    return false;
}

// A body that throws still answers its caller once.
native::Result<Json> runBody(const Body& body, const Json& args) {
    try {
        return body(args);
    } catch (const std::exception& e) {
        return native::Error{e.what()};
    }
}

}  // namespace

// The keychain commands run off the window thread: a locked keyring can hold a call
// on an unlock prompt for a long time.
const std::vector<CommandSpec>& commandTable() {
    // Built on the first call and never changed afterwards, so the pointers findCommand hands out
    // stay valid until the program ends.
    static const std::vector<CommandSpec> table = {
        {"keychain_get", {{"key", ArgType::string}}, Mode::async},
        {"keychain_set", {{"key", ArgType::string}, {"value", ArgType::string}}, Mode::async},
        {"keychain_delete", {{"key", ArgType::string}}, Mode::async},
        {"open_external", {{"url", ArgType::string}}, Mode::sync},
        {"get_system_info", {}, Mode::async},
        {"check_for_updates", {}, Mode::async},
        {"keyboard_language", {}, Mode::sync},
        {"overlay_is_running", {}, Mode::sync},
        {"overlay_ensure_running", {}, Mode::sync},
        {"save_document_local", {{"content", ArgType::string}}, Mode::async},
        {"load_document_local", {}, Mode::async},
        {"set_window_background", {{"color", ArgType::string}}, Mode::async},
        {"set_checkout_active", {{"active", ArgType::boolean}}, Mode::sync},
        {"open_checkout_inline",
         {{"url", ArgType::string}, {"bounds", ArgType::bounds}, {"background", ArgType::nullableString}},
         Mode::sync},
        {"update_checkout_inline_bounds", {{"bounds", ArgType::bounds}}, Mode::sync},
        {"close_checkout_inline", {}, Mode::sync},
    };
    return table;
}

const CommandSpec* findCommand(std::string_view name) {
    for (const auto& spec : commandTable()) {
        if (spec.name == name) return &spec;
    }
    return nullptr;
}

// Reports the first problem in table order. Keys the command does not list are ignored.
std::optional<std::string> checkArguments(const CommandSpec& spec, const Json& args) {
    const std::string prefix = "invalid arguments for command " + std::string(spec.name) + ": ";
    if (!args.is_object()) return prefix + "the arguments must be a JSON object";
    for (const auto& arg : spec.args) {
        auto it = args.find(arg.name);
        // Only a nullable string may be absent, so a body has to look such a key up with find()
        // and not at().
        if (it == args.end()) {
            if (arg.type == ArgType::nullableString) continue;
            return prefix + "missing key `" + std::string(arg.name) + "`";
        }
        if (!fits(arg.type, *it)) {
            return prefix + "`" + std::string(arg.name) + "` must be " + typeWords(arg.type);
        }
    }
    return std::nullopt;
}

std::string notAvailable(std::string_view name) {
    return std::string(name) + ": not available in this build of Kestro Desktop";
}

Dispatcher::Dispatcher(Executor executor) : executor_(std::move(executor)) {}

// A name outside the table throws at registration, so a misspelt command shows up at once. A
// second body for the same name replaces the first.
void Dispatcher::setBody(std::string_view name, Body body) {
    if (!findCommand(name)) throw std::invalid_argument("no such command: " + std::string(name));
    bodies_.insert_or_assign(std::string(name), std::move(body));
}

void Dispatcher::dispatch(std::string_view name, const Json& args, Reply reply) const {
    const CommandSpec* spec = findCommand(name);
    if (!spec) {
        reply(native::Error{"unknown command: " + std::string(name)});
        return;
    }
    if (auto problem = checkArguments(*spec, args)) {
        reply(native::Error{*problem});
        return;
    }
    auto it = bodies_.find(name);
    if (it == bodies_.end()) {
        reply(native::Error{notAvailable(name)});
        return;
    }
    // The body and the reply both run on the calling thread, so dispatch() has to be called on the
    // window thread for the reply to arrive there.
    if (spec->mode == Mode::sync) {
        reply(runBody(it->second, args));
        return;
    }
    // The body runs on a worker; the answer goes back to the window thread.
    auto sharedReply = std::make_shared<Reply>(std::move(reply));
    // The job may start after dispatch() has returned, so it owns copies of the body, the
    // arguments and the posting function and refers to neither the caller's JSON nor the
    // dispatcher.
    executor_.runBlocking([body = it->second, args, sharedReply, post = executor_.postToMain] {
        // Held by shared pointer because the posted job must be copyable; the reply can then move
        // the result out without copying the JSON.
        auto result = std::make_shared<native::Result<Json>>(runBody(body, args));
        post([sharedReply, result] { (*sharedReply)(std::move(*result)); });
    });
}

}  // namespace kestro::desktop::commands
