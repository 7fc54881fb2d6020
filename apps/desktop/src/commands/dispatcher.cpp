#include "dispatcher.hpp"

#include <memory>
#include <stdexcept>

namespace kestro::desktop::commands {

namespace {

const char* type_words(ArgType type) {
    switch (type) {
        case ArgType::String:
            return "a string";
        case ArgType::Boolean:
            return "a boolean";
        case ArgType::NullableString:
            return "a string or null";
        case ArgType::Bounds:
            return "an object with numbers x, y, width, height and boolean visible";
    }
    return "";
}

bool is_bounds(const Json& v) {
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
        case ArgType::String:
            return v.is_string();
        case ArgType::Boolean:
            return v.is_boolean();
        case ArgType::NullableString:
            return v.is_string() || v.is_null();
        case ArgType::Bounds:
            return is_bounds(v);
    }
    return false;
}

// A body that throws still answers its caller once.
Result<Json> run_body(const Body& body, const Json& args) {
    try {
        return body(args);
    } catch (const std::exception& e) {
        return Error{e.what()};
    }
}

}  // namespace

// The keychain commands run off the window thread: a locked keyring can hold a call
// on an unlock prompt for a long time.
const std::vector<CommandSpec>& command_table() {
    static const std::vector<CommandSpec> table = {
        {"keychain_get", {{"key", ArgType::String}}, Mode::Async},
        {"keychain_set", {{"key", ArgType::String}, {"value", ArgType::String}}, Mode::Async},
        {"keychain_delete", {{"key", ArgType::String}}, Mode::Async},
        {"open_external", {{"url", ArgType::String}}, Mode::Sync},
        {"get_system_info", {}, Mode::Async},
        {"check_for_updates", {}, Mode::Async},
        {"keyboard_language", {}, Mode::Sync},
        {"overlay_is_running", {}, Mode::Sync},
        {"overlay_ensure_running", {}, Mode::Sync},
        {"save_document_local", {{"content", ArgType::String}}, Mode::Async},
        {"load_document_local", {}, Mode::Async},
        {"set_checkout_active", {{"active", ArgType::Boolean}}, Mode::Sync},
        {"open_checkout_inline",
         {{"url", ArgType::String}, {"bounds", ArgType::Bounds}, {"background", ArgType::NullableString}},
         Mode::Sync},
        {"update_checkout_inline_bounds", {{"bounds", ArgType::Bounds}}, Mode::Sync},
        {"close_checkout_inline", {}, Mode::Sync},
    };
    return table;
}

const CommandSpec* find_command(std::string_view name) {
    for (const auto& spec : command_table()) {
        if (spec.name == name) return &spec;
    }
    return nullptr;
}

std::optional<std::string> check_arguments(const CommandSpec& spec, const Json& args) {
    const std::string prefix = "invalid arguments for command " + std::string(spec.name) + ": ";
    if (!args.is_object()) return prefix + "the arguments must be a JSON object";
    for (const auto& arg : spec.args) {
        auto it = args.find(arg.name);
        if (it == args.end()) {
            if (arg.type == ArgType::NullableString) continue;
            return prefix + "missing key `" + std::string(arg.name) + "`";
        }
        if (!fits(arg.type, *it)) {
            return prefix + "`" + std::string(arg.name) + "` must be " + type_words(arg.type);
        }
    }
    return std::nullopt;
}

std::string not_available(std::string_view name) {
    return std::string(name) + ": not available in this build of Kestro Desktop";
}

Dispatcher::Dispatcher(Executor executor) : executor_(std::move(executor)) {}

void Dispatcher::set_body(std::string_view name, Body body) {
    if (!find_command(name)) throw std::invalid_argument("no such command: " + std::string(name));
    bodies_.insert_or_assign(std::string(name), std::move(body));
}

void Dispatcher::dispatch(std::string_view name, const Json& args, Reply reply) const {
    const CommandSpec* spec = find_command(name);
    if (!spec) {
        reply(Error{"unknown command: " + std::string(name)});
        return;
    }
    if (auto problem = check_arguments(*spec, args)) {
        reply(Error{*problem});
        return;
    }
    auto it = bodies_.find(name);
    if (it == bodies_.end()) {
        reply(Error{not_available(name)});
        return;
    }
    if (spec->mode == Mode::Sync) {
        reply(run_body(it->second, args));
        return;
    }
    // The body runs on a worker; the answer goes back to the window thread.
    auto shared_reply = std::make_shared<Reply>(std::move(reply));
    executor_.run_blocking([body = it->second, args, shared_reply, post = executor_.post_to_main] {
        auto result = std::make_shared<Result<Json>>(run_body(body, args));
        post([shared_reply, result] { (*shared_reply)(std::move(*result)); });
    });
}

}  // namespace kestro::desktop::commands
