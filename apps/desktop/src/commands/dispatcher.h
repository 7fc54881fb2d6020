#pragma once
// The native commands the front end can call: their names, argument checks, the
// thread each runs on, and how the answer or the one failure text travels back.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestro/native/result.h"

namespace kestro::desktop::commands {

using Json = nlohmann::ordered_json;

enum class ArgType {
    string,
    boolean,
    nullableString,  // a string, null, or absent
    bounds,          // {x, y, width, height: number, visible: boolean}
};

enum class Mode {
    sync,   // runs on the window thread
    async,  // runs on a worker; answers on the window thread when done
};

struct ArgSpec {
    std::string_view name;
    ArgType type;
};

struct CommandSpec {
    std::string_view name;
    std::vector<ArgSpec> args;
    Mode mode;
};

// All commands, exact names.
const std::vector<CommandSpec>& commandTable();
const CommandSpec* findCommand(std::string_view name);

// The bridge's own message when `args` do not fit the command, else nothing.
std::optional<std::string> checkArguments(const CommandSpec& spec, const Json& args);

// The failure text of a command whose body is not part of this build yet.
std::string notAvailable(std::string_view name);

using Body = std::function<native::Result<Json>(const Json& args)>;
using Reply = std::function<void(native::Result<Json>)>;

struct Executor {
    // Runs a job off the window thread.
    std::function<void(std::function<void()>)> runBlocking;
    // Runs a job on the window thread.
    std::function<void(std::function<void()>)> postToMain;
};

class Dispatcher {
  public:
    explicit Dispatcher(Executor executor);

    // Installs the body of a command of the table.
    void setBody(std::string_view name, Body body);

    // Checks the name and the arguments, then runs the body in the command's mode.
    // `reply` is called exactly once, on the window thread.
    void dispatch(std::string_view name, const Json& args, Reply reply) const;

  private:
    Executor executor_;
    std::map<std::string, Body, std::less<>> bodies_;
};

}  // namespace kestro::desktop::commands
