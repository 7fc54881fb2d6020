// The loopback checkout bridge: a tiny HTTP server on 127.0.0.1 that serves the
// inline checkout view its page ("GET /checkout") and takes the provider events
// that page relays ("POST /event"), both only with the active session's token.
//
// It knows no window. The shell hands it a `CheckoutEventSink`, which delivers
// each accepted event to the main window as "desktop-checkout-event", and sets
// or clears the active session when an inline checkout opens or closes.
//
// Threads: one accept thread, one short-lived thread per connection (one request,
// 5-second read and write time-outs). The sink and the session each sit behind
// their own lock; a lock is held only to copy a value out or replace it, never
// together with the other and never across I/O. A connection thread that cannot
// start drops only its connection; failed accepts back off and go on.
#pragma once

#include <kestro/native/result.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "checkout_event.h"
#include "checkout_http.h"
#include "unique_fd.h"

namespace kestro::desktop::checkout {

// Where accepted events go. Called on a connection thread with no bridge lock
// held: an implementation hands the payload to the window thread and returns.
class CheckoutEventSink {
  public:
    virtual ~CheckoutEventSink() = default;
    virtual void emitCheckoutEvent(DesktopCheckoutEventPayload payload) = 0;
};

// Writes all of `bytes`; false when the peer is gone or the write timed out.
using WriteFn = std::function<bool(std::string_view bytes)>;

// What the connection threads share with the window thread.
class BridgeState {
  public:
    explicit BridgeState(std::uint16_t port);

    std::uint16_t port() const { return port_; }

    void setApplication(std::shared_ptr<CheckoutEventSink> sink);
    std::shared_ptr<CheckoutEventSink> application() const;

    // Replaces the active session; nothing clears it.
    void setActiveSession(std::optional<ActiveInlineSession> session);
    std::optional<ActiveInlineSession> activeSession() const;
    std::optional<std::string> activeToken() const;
    std::optional<std::string> activeLabel() const;

  private:
    const std::uint16_t port_;
    mutable std::mutex applicationMutex_;
    std::shared_ptr<CheckoutEventSink> application_;
    mutable std::mutex sessionMutex_;
    std::optional<ActiveInlineSession> session_;
};

// Serves one request of one connection over any byte stream: the socket, or
// memory in the fuzzer. Refusals answer with a fixed status and body.
void serveBridgeRequest(const ReadFn& read, const WriteFn& write, BridgeState& state);

struct BridgeOptions {
    // Runs one connection's job on a new thread; false when no thread could be
    // started, and then the job is dropped. Tests replace it.
    std::function<bool(std::function<void()> job)> startConnectionThread;
};

class BridgeServer {
  public:
    // The process's bridge: started on the first inline checkout and never
    // stopped; later calls only hand it the newest sink. Answers the port, or
    // "failed to bind checkout loopback listener: <cause>", "failed to read
    // checkout loopback address: <cause>" or "failed to spawn checkout bridge
    // thread: <cause>". After a failure nothing is registered, so the next
    // opening tries again.
    static native::Result<std::uint16_t> start(std::shared_ptr<CheckoutEventSink> sink);
    // The process's bridge, or null before it has started.
    static BridgeServer* current();

    // A bridge of its own, stopped when destroyed: for tests and benchmarks.
    static native::Result<std::unique_ptr<BridgeServer>> create(std::shared_ptr<CheckoutEventSink> sink,
                                                                BridgeOptions options = {});
    ~BridgeServer();
    BridgeServer(const BridgeServer&) = delete;
    BridgeServer& operator=(const BridgeServer&) = delete;

    std::uint16_t port() const { return state_->port(); }
    BridgeState& state() { return *state_; }

    // "http://127.0.0.1:<port>/checkout?token=<token>"
    std::string pageUrl(std::string_view token) const;
    // An http URL of host 127.0.0.1 with this bridge's port written out.
    bool isBridgeUrl(std::string_view url) const;

  private:
    BridgeServer(UniqueFd listener, std::shared_ptr<BridgeState> state, BridgeOptions options);
    void acceptLoop();

    UniqueFd listener_;
    std::shared_ptr<BridgeState> state_;
    BridgeOptions options_;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
};

// True only when the process's bridge runs and `url` is one of its addresses.
bool isCheckoutBridgeUrl(std::string_view url);

}  // namespace kestro::desktop::checkout
