/*
 * Answers HTTP requests on a loopback socket with the checkout page or a relayed event. An accept
 * thread gives each connection to a job on its own thread, which reads one request, routes it by
 * method and path, checks the token against the active session, writes one answer and shuts the
 * socket down. Jobs and server share one BridgeState through shared_ptr, so a job still running
 * when its server is destroyed keeps valid state. A session must be set before either route
 * answers with anything but 403, and a sink before events reach anyone.
 */
#include "checkout_bridge.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <system_error>

#include "bridge_protocol.h"
#include "checkout_page.h"
#include "inline_checkout.h"

namespace kestro::desktop::checkout {

namespace {

// Thread names are at most 15 bytes on Linux: "kestro-checkout-bridge" shortened.
constexpr const char* kAcceptThreadName = "kestro-checkout";
constexpr int kIoTimeoutSeconds = 5;
// A run of failed accepts waits 10, 20, 40, 80, 160, 320, 640 and then 1000 ms, because the
// doubled 1280 is cut to the upper bound.
constexpr auto kFirstAcceptPause = std::chrono::milliseconds(10);
constexpr auto kLongestAcceptPause = std::chrono::milliseconds(1000);

std::string errnoText(int error) { return std::strerror(error); }

// Works on its own copy of the session, so one set meanwhile cannot mix two checkouts in a page.
// No session and a wrong token get the same 403.
Response servePage(BridgeState& state, std::string_view token) {
    auto session = state.activeSession();
    if (!session || !bridge::sameToken(token, session->token)) return textResponse(403, "Forbidden");
    // One fresh nonce per answer goes into both the page and its Content-Security-Policy header.
    // The two must match, or the browser blocks what the policy allows only by nonce.
    auto nonce = makeRandomToken();
    if (!nonce) return textResponse(500, "Error");
    auto page = renderBridgePage(*session, nonce.value());
    if (!page) return textResponse(500, "Error");
    Response response{200, std::move(page.value()), {}};
    response.headers = {
        {"Content-Type", "text/html; charset=utf-8"},
        {"Cache-Control", "no-store"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"Content-Security-Policy", bridgePageSecurityPolicy(nonce.value(), session->expected_origin)},
    };
    return response;
}

// The token is checked before any of the body is read, so a refused request costs no body buffer
// and never reaches the JSON parser.
Response acceptEvent(BridgeState& state, std::string_view token, std::size_t contentLength,
                     RequestReader& reader) {
    auto current = state.activeToken();
    if (!current || !bridge::sameToken(token, *current)) return textResponse(403, "Forbidden");
    if (contentLength == 0) return textResponse(400, "Empty");
    auto body = reader.readBody(contentLength);
    if (!body) return textResponse(400, "Bad Body");
    auto payload = parseEventBody(*body);
    if (!payload) return textResponse(400, payload.error().message);
    // The shared_ptr copy keeps the sink alive through the call even if setApplication replaces it
    // meanwhile. With no sink set, the event is dropped and the page still gets 204.
    if (auto sink = state.application()) {
        try {
            sink->emitCheckoutEvent(std::move(payload.value()));
        } catch (const std::exception&) {
            // The page cannot do anything about a failed delivery; it still gets its answer.
        }
    }
    Response response{204, {}, {}};
    response.headers = {{"Cache-Control", "no-store"}};
    return response;
}

void serveSocket(int fd, BridgeState& state) {
    timeval timeout{kIoTimeoutSeconds, 0};
    // Without the time-outs a silent client holds its thread for good; still
    // better to serve than to refuse when the system will not set them.
    (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    (void)::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    // A time-out comes back as a negative count, like any other receive error, and 0 means the
    // client closed its side. Only an interrupted call is repeated.
    const ReadFn read = [fd](char* buffer, std::size_t size) -> std::ptrdiff_t {
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, size, 0);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    };
    // MSG_NOSIGNAL: a client gone mid-answer must not raise SIGPIPE in the shell.
    const WriteFn write = [fd](std::string_view bytes) {
        // send may take only part of the bytes, so the view shrinks by what was sent until nothing
        // is left.
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    };
    serveBridgeRequest(read, write, state);
    ::shutdown(fd, SHUT_RDWR);
}

// A detached thread is never joined, so the job must own all it uses. When the thread cannot
// start, the job is destroyed on return, together with the connection it holds.
bool startDetachedThread(std::function<void()> job) {
    try {
        std::thread(std::move(job)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// Errors that belong to the one connection being accepted (see accept(2)): the
// next accept may well succeed at once.
bool isConnectionError(int error) {
    // On Linux, accept also reports network errors already pending on the new connection, which is
    // why codes such as EHOSTUNREACH are in this list.
    switch (error) {
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
        case ENETDOWN:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case ENONET:
        case EHOSTUNREACH:
        case EOPNOTSUPP:
        case ENETUNREACH:
        case EAGAIN:
            return true;
        // Lasting shortages such as EMFILE, ENFILE or ENOMEM end up here, and acceptLoop pauses
        // before it tries again.
        default:
            return false;
    }
}

// Held through the whole of start(), so two checkouts opening together cannot both find no bridge
// and create two.
std::mutex& startMutex() {
    static std::mutex mutex;
    return mutex;
}

// Atomic because current() reads it without the start mutex. It goes from null to the bridge once
// and is not reset.
std::atomic<BridgeServer*> processBridge{nullptr};

}  // namespace

BridgeState::BridgeState(std::uint16_t port) : port_(port) {}

void BridgeState::setApplication(std::shared_ptr<CheckoutEventSink> sink) {
    std::lock_guard lock(applicationMutex_);
    application_ = std::move(sink);
}

std::shared_ptr<CheckoutEventSink> BridgeState::application() const {
    std::lock_guard lock(applicationMutex_);
    return application_;
}

// Passing nullopt ends the checkout: from then on both routes answer 403. A request that has
// already copied the session or token finishes with its copy.
void BridgeState::setActiveSession(std::optional<ActiveInlineSession> session) {
    std::lock_guard lock(sessionMutex_);
    session_ = std::move(session);
}

std::optional<ActiveInlineSession> BridgeState::activeSession() const {
    std::lock_guard lock(sessionMutex_);
    return session_;
}

// Copies the one string under the lock, which spares acceptEvent a copy of the whole session for
// each event.
std::optional<std::string> BridgeState::activeToken() const {
    std::lock_guard lock(sessionMutex_);
    if (!session_) return std::nullopt;
    return session_->token;
}

std::optional<std::string> BridgeState::activeLabel() const {
    std::lock_guard lock(sessionMutex_);
    if (!session_) return std::nullopt;
    return session_->label;
}

// Writes at most one answer. When the stream yields no usable request line, it returns without
// writing anything.
void serveBridgeRequest(const ReadFn& read, const WriteFn& write, BridgeState& state) {
    RequestReader reader(read);
    RequestHead head;
    Response response;
    switch (reader.readHead(head)) {
        case HeadOutcome::nothing:
            return;
        case HeadOutcome::requestLineTooLong:
            response = textResponse(414, "Too Long");
            break;
        case HeadOutcome::headersTooLarge:
            response = textResponse(431, "Too Large");
            break;
        case HeadOutcome::complete: {
            // Both views point into head.target, so head must stay unchanged while they are in
            // use. Paths match exactly and a known path with another method gets 404.
            const auto [path, query] = splitTarget(head.target);
            if (head.method == "GET" && path == "/checkout") {
                response = servePage(state, queryToken(query));
            } else if (head.method == "POST" && path == "/event") {
                // The same reader has to go on to the body, since reading the headers may already
                // have pulled the first body bytes into its buffer.
                response = acceptEvent(state, queryToken(query), head.contentLength, reader);
            } else {
                response = textResponse(404, "Not Found");
            }
            break;
        }
    }
    (void)write(formatResponse(response));
}

BridgeServer::BridgeServer(UniqueFd listener, std::shared_ptr<BridgeState> state, BridgeOptions options)
    : listener_(std::move(listener)), state_(std::move(state)), options_(std::move(options)) {
    // An empty function would throw when called, so the default is filled in here, before the
    // accept thread can exist.
    if (!options_.startConnectionThread) options_.startConnectionThread = startDetachedThread;
}

// Opens the socket, learns its port, builds the state and starts the accept thread last, so the
// loop finds all members ready.
native::Result<std::unique_ptr<BridgeServer>> BridgeServer::create(std::shared_ptr<CheckoutEventSink> sink,
                                                                   BridgeOptions options) {
    UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener) return native::Error{"failed to bind checkout loopback listener: " + errnoText(errno)};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Binding to the loopback address keeps the listener unreachable from other machines.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname reads the choice back below, in
    // network byte order.
    address.sin_port = 0;
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.get(), SOMAXCONN) != 0) {
        return native::Error{"failed to bind checkout loopback listener: " + errnoText(errno)};
    }
    socklen_t length = sizeof address;
    if (::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return native::Error{"failed to read checkout loopback address: " + errnoText(errno)};
    }
    auto state = std::make_shared<BridgeState>(ntohs(address.sin_port));
    state->setApplication(std::move(sink));
    // The constructor is private, so make_unique cannot call it.
    std::unique_ptr<BridgeServer> server(new BridgeServer(std::move(listener), state, std::move(options)));
    try {
        // The thread keeps a raw pointer to the server. Moving the unique_ptr leaves the object
        // where it is, and the destructor joins the thread before the members go.
        server->acceptThread_ = std::thread(&BridgeServer::acceptLoop, server.get());
    } catch (const std::system_error& e) {
        return native::Error{std::string("failed to spawn checkout bridge thread: ") + e.code().message()};
    }
    return server;
}

BridgeServer::~BridgeServer() {
    // Set before the shutdown, so that the woken thread sees it and leaves the loop instead of
    // treating the failed accept as a shortage.
    stopping_ = true;
    // Wakes the accept thread: accept() on a shut-down listener fails at once.
    if (listener_) ::shutdown(listener_.get(), SHUT_RDWR);
    // Waits for the accept thread only, not for connection jobs. If that thread is in its back-off
    // sleep, the join lasts until the sleep ends.
    if (acceptThread_.joinable()) acceptThread_.join();
}

void BridgeServer::acceptLoop() {
    pthread_setname_np(pthread_self(), kAcceptThreadName);
    std::chrono::milliseconds pause{0};
    while (!stopping_) {
        UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection) {
            // Saved at once, before a later call can overwrite errno.
            const int error = errno;
            if (stopping_) break;
            if (isConnectionError(error)) continue;
            // Out of descriptors or memory: the client stays queued, and retrying
            // at once would only spin. Wait longer each time, up to a second.
            pause = std::clamp(pause * 2, std::chrono::milliseconds(kFirstAcceptPause),
                               std::chrono::milliseconds(kLongestAcceptPause));
            std::this_thread::sleep_for(pause);
            continue;
        }
        // One accepted connection ends the run of failures, so the next shortage starts again from
        // the shortest pause.
        pause = std::chrono::milliseconds(0);
        // std::function needs a copyable callable, so the descriptor sits behind a shared_ptr that
        // all copies of the job share.
        auto owned = std::make_shared<UniqueFd>(std::move(connection));
        // Captures the state and not `this`, because the job may outlive the server. The catch
        // matters because an exception leaving a thread's function ends the process.
        auto job = [state = state_, owned] {
            try {
                serveSocket(owned->get(), *state);
            } catch (const std::exception&) {
                // Out of memory while serving: this connection is dropped, the bridge goes on.
            }
        };
        // When no thread can start, the job and with it the connection are dropped;
        // the listener keeps serving the next one.
        (void)options_.startConnectionThread(std::move(job));
    }
}

std::string BridgeServer::pageUrl(std::string_view token) const {
    return "http://127.0.0.1:" + std::to_string(port()) + "/checkout?token=" + std::string(token);
}

// The port must be written out and match in full. It is parsed into an unsigned, wider than a
// port, so with port 40000 the text "105536" stays 105536 and does not wrap round to a match.
bool BridgeServer::isBridgeUrl(std::string_view url) const {
    auto parts = splitUrl(url);
    if (!parts || parts->scheme != "http" || parts->host != "127.0.0.1" || !parts->port) return false;
    const std::string& digits = *parts->port;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc{} && end == digits.data() + digits.size() && value == port();
}

// When a bridge already runs, only its sink changes; the port and the active session stay as they
// were.
native::Result<std::uint16_t> BridgeServer::start(std::shared_ptr<CheckoutEventSink> sink) {
    std::lock_guard lock(startMutex());
    if (auto* bridge = processBridge.load()) {
        bridge->state().setApplication(std::move(sink));
        return bridge->port();
    }
    // A failure returns before anything is stored, so processBridge stays null. On success
    // release() gives up ownership for good, which is why pointers from current() stay valid.
    auto created = create(std::move(sink));
    if (!created) return native::Error{created.error().message};
    // Registered only now that its accept thread runs; it lives as long as the process.
    BridgeServer* bridge = created.value().release();
    processBridge.store(bridge);
    return bridge->port();
}

BridgeServer* BridgeServer::current() { return processBridge.load(); }

// Before the first successful start there is no bridge, and every URL gets false.
bool isCheckoutBridgeUrl(std::string_view url) {
    const BridgeServer* bridge = BridgeServer::current();
    return bridge && bridge->isBridgeUrl(url);
}

}  // namespace kestro::desktop::checkout
