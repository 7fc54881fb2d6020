#pragma once
// The process's GApplication: one primary instance per user session (a second start
// hands its command line to the primary and ends), named actions that other programs
// activate over D-Bus, and the termination signals.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kestro/native/result.h"

namespace kestro::desktop::webview {

class Application {
  public:
    // `id` is the GApplication id, also the primary's name on the session bus.
    explicit Application(const std::string& id);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Writes a line to the standard error of the command line being handled.
    using PrintError = std::function<void(const std::string& line)>;
    // Runs in the primary for each command line, its own first, with the arguments
    // after the program name; answers that command line's exit status.
    using CommandLineHandler =
        std::function<int(const std::vector<std::string>& arguments, const PrintError&)>;
    void onCommandLine(CommandLineHandler handler);

    // An action without parameter, activated on the window thread of the primary.
    void addAction(const std::string& name, std::function<void()> activate);

    // SIGTERM, SIGINT and SIGHUP call `handler` on the window thread of the primary
    // instead of ending the process.
    void onTerminationSignal(std::function<void()> handler);

    // Whether the display opened when the primary started.
    bool displayOpened() const;

    // The primary keeps running while held, even without a window.
    void hold();
    void release();
    // Ends run() once the current event is handled.
    void quit();

    // Registers on the session bus and runs until quit(); answers the exit status, or
    // why the application could not register.
    native::Result<int> run(int argc, char** argv);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kestro::desktop::webview
