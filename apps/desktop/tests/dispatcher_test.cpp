/*
 * Drives the command dispatcher and the checkout commands on a single thread, with no window. A
 * test builds a `Dispatcher` over a `ManualExecutor`, whose two queues hold jobs until they are
 * drained, and passes the callback of an `Answer` to `dispatch`. An async command needs the worker
 * queue drained first and the main queue second before its answer arrives. Rejected calls and the
 * checkout commands answer inside `dispatch`, so those tests drain nothing.
 */
#include "commands/dispatcher.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <set>

#include "commands/checkout.h"
#include "shell_state.h"

namespace kd = kestro::desktop;
namespace kc = kestro::desktop::commands;
using Json = nlohmann::ordered_json;

namespace {

// Runs worker jobs and window-thread jobs only when the test says so.
struct ManualExecutor {
    std::deque<std::function<void()>> worker;
    std::deque<std::function<void()>> main;
    // Both lambdas keep a pointer to this object, so it must stay in place and outlive the
    // dispatcher. The tests declare it first, which makes it the last to be destroyed.
    kc::Executor executor() {
        return {[this](std::function<void()> job) { worker.push_back(std::move(job)); },
                [this](std::function<void()> job) { main.push_back(std::move(job)); }};
    }
    static void drain(std::deque<std::function<void()>>& q) {
        while (!q.empty()) {
            // The job leaves the queue before it runs, so it may push further jobs onto the same
            // queue; the loop picks those up too and ends once the queue is empty.
            auto job = std::move(q.front());
            q.pop_front();
            job();
        }
    }
};

// Collects the outcome of one dispatch. Counting the replies exposes a command that answers twice,
// which the stored result alone would hide because a later reply replaces it.
struct Answer {
    int calls = 0;
    // Empty until a reply arrives, so a test has to know that an answer came before it
    // dereferences this.
    std::optional<kestro::native::Result<Json>> result;
    kc::Reply reply() {
        // The callback points back at this `Answer`, which therefore has to live until queued jobs
        // holding the callback have run.
        return [this](kestro::native::Result<Json> r) {
            ++calls;
            result.emplace(std::move(r));
        };
    }
};

}  // namespace

TEST(CommandDispatcher, KnowsExactlyTheShellCommands) {
    // Collecting the names in a set makes the comparison independent of the table's order, while a
    // missing or an extra command still fails it.
    std::set<std::string> names;
    for (const auto& spec : kc::commandTable()) names.emplace(spec.name);
    const std::set<std::string> expected = {"keychain_get",           "keychain_set",
                                            "keychain_delete",        "open_external",
                                            "get_system_info",        "check_for_updates",
                                            "keyboard_language",      "overlay_is_running",
                                            "overlay_ensure_running", "save_document_local",
                                            "load_document_local",    "set_checkout_active",
                                            "open_checkout_inline",   "update_checkout_inline_bounds",
                                            "close_checkout_inline",  "set_window_background"};
    EXPECT_EQ(names, expected);
    // These four must go through the worker. The lookup is dereferenced unchecked, relying on the
    // names being in the table, as the comparison above expects.
    for (const char* async :
         {"get_system_info", "check_for_updates", "save_document_local", "load_document_local"}) {
        EXPECT_EQ(kc::findCommand(async)->mode, kc::Mode::async) << async;
    }
}

TEST(CommandDispatcher, NamesDifferingOnlyInCaseAreUnknownCommands) {
    ManualExecutor ex;
    kc::Dispatcher dispatcher(ex.executor());
    for (const char* name : {"Set_checkout_active", "SET_CHECKOUT_ACTIVE", "keychain_Get", "nope", ""}) {
        Answer answer;
        dispatcher.dispatch(name, Json::object(), answer.reply());
        // No queue was drained, so the refusal has to come from within `dispatch` itself. The
        // empty name takes the same path and ends the message right after the colon and space.
        ASSERT_EQ(answer.calls, 1);
        ASSERT_FALSE(answer.result->ok());
        EXPECT_EQ(answer.result->error().message, std::string("unknown command: ") + name);
    }
}

TEST(CommandDispatcher, ArgumentsAreCheckedBeforeTheBodyRuns) {
    const Json bounds = {{"x", 1.5}, {"y", 2}, {"width", 300}, {"height", 200}, {"visible", true}};
    Json noVisible = bounds;
    noVisible.erase("visible");
    // The rows fix how strict the check is: key names are case-sensitive, unknown extra keys are
    // tolerated, and a null `background` counts the same as an absent one. A fault inside
    // `bounds`, such as a missing `visible` or a null `x`, is reported against `bounds` as a
    // whole.
    struct Case {
        const char* command;
        Json args;
        const char* error;  // null: accepted
    } cases[] = {
        {"keychain_get", {{"key", "kestro.jwt"}}, nullptr},
        {"keychain_get", Json::object(), "invalid arguments for command keychain_get: missing key `key`"},
        {"keychain_get", {{"key", 7}}, "invalid arguments for command keychain_get: `key` must be a string"},
        {"keychain_get", {{"Key", "kestro.jwt"}}, "missing key `key`"},
        {"keychain_get", Json::array(), "the arguments must be a JSON object"},
        {"keychain_set", {{"key", "k"}}, "missing key `value`"},
        {"keychain_set", {{"key", "k"}, {"value", nullptr}}, "`value` must be a string"},
        {"set_checkout_active", {{"active", "true"}}, "`active` must be a boolean"},
        {"set_checkout_active", {{"active", false}}, nullptr},
        {"save_document_local", {{"content", ""}}, nullptr},
        {"save_document_local", {{"content", {{"text", "x"}}}}, "`content` must be a string"},
        {"open_checkout_inline",
         {{"url", "https://x"}, {"bounds", bounds}, {"background", nullptr}},
         nullptr},
        {"open_checkout_inline", {{"url", "https://x"}, {"bounds", bounds}}, nullptr},
        {"open_checkout_inline",
         {{"url", "https://x"}, {"bounds", bounds}, {"background", 3}},
         "`background` must be a string or null"},
        {"update_checkout_inline_bounds", {{"bounds", bounds}}, nullptr},
        {"update_checkout_inline_bounds", {{"bounds", noVisible}}, "`bounds` must be an object"},
        {"update_checkout_inline_bounds",
         {{"bounds", {{"x", nullptr}, {"y", 0}, {"width", 1}, {"height", 1}, {"visible", true}}}},
         "`bounds` must be an object"},
        {"get_system_info", Json::object(), nullptr},
        {"get_system_info", {{"extra", 1}}, nullptr},
    };
    // A new executor and dispatcher per row keep a body or a queued job of one case from leaking
    // into the next.
    for (const auto& c : cases) {
        ManualExecutor ex;
        kc::Dispatcher dispatcher(ex.executor());
        int runs = 0;
        // The body accepts whatever reaches it and counts its runs, so a failed answer with zero
        // runs can have come only from the argument check.
        dispatcher.setBody(c.command, [&runs](const Json&) -> kestro::native::Result<Json> {
            ++runs;
            return Json(nullptr);
        });
        Answer answer;
        dispatcher.dispatch(c.command, c.args, answer.reply());
        // Worker before main: an async command such as `save_document_local` puts its answer on
        // the main queue only after its body has run, so the reverse order would leave that answer
        // waiting.
        ManualExecutor::drain(ex.worker);
        ManualExecutor::drain(ex.main);
        ASSERT_EQ(answer.calls, 1) << c.command << " " << c.args;
        if (c.error) {
            ASSERT_FALSE(answer.result->ok()) << c.command << " " << c.args;
            // The expected text is searched for as a substring, which lets some rows spell out the
            // whole message and others just the telling part.
            EXPECT_NE(answer.result->error().message.find(c.error), std::string::npos)
                << answer.result->error().message;
            EXPECT_EQ(runs, 0) << "the body ran for " << c.command << " " << c.args;
        } else {
            EXPECT_TRUE(answer.result->ok())
                << c.command << " " << c.args << ": " << answer.result->error().message;
            EXPECT_EQ(runs, 1);
        }
    }
}

TEST(CommandDispatcher, CommandsWithoutABodyFailWithNotAvailable) {
    ManualExecutor ex;
    kc::Dispatcher dispatcher(ex.executor());
    Answer answer;
    // The arguments are valid on purpose, so the failure can only be due to the body that was
    // never set.
    dispatcher.dispatch("keychain_get", {{"key", "kestro.jwt"}}, answer.reply());
    ASSERT_EQ(answer.calls, 1);
    ASSERT_FALSE(answer.result->ok());
    EXPECT_EQ(answer.result->error().message, "keychain_get: not available in this build of Kestro Desktop");
}

TEST(CommandDispatcher, AsyncBodiesRunOnAWorkerAndAnswerOnTheWindowThread) {
    ManualExecutor ex;
    kc::Dispatcher dispatcher(ex.executor());
    dispatcher.setBody("load_document_local", [](const Json&) -> kestro::native::Result<Json> {
        return Json{{"content", "x"}};
    });
    // An exception must not escape from the worker job; its `what()` text has to come back as the
    // error message of an ordinary failed answer.
    dispatcher.setBody("get_system_info", [](const Json&) -> kestro::native::Result<Json> {
        throw std::runtime_error("system facility exploded");
    });
    Answer loaded, info;
    dispatcher.dispatch("load_document_local", Json::object(), loaded.reply());
    dispatcher.dispatch("get_system_info", Json::object(), info.reply());
    // Both bodies are still queued at this point, so `dispatch` has returned without running them.
    EXPECT_EQ(loaded.calls, 0);
    // This runs both bodies, the throwing one included. Their replies now wait in the main queue,
    // which the unchanged count confirms.
    ManualExecutor::drain(ex.worker);
    EXPECT_EQ(loaded.calls, 0) << "answered off the window thread";
    ManualExecutor::drain(ex.main);
    ASSERT_EQ(loaded.calls, 1);
    EXPECT_EQ(loaded.result->value(), (Json{{"content", "x"}}));
    ASSERT_EQ(info.calls, 1);
    EXPECT_EQ(info.result->error().message, "system facility exploded");
}

TEST(CheckoutCommands, SetAndCloseDriveTheCheckoutFlag) {
    ManualExecutor ex;
    kc::Dispatcher dispatcher(ex.executor());
    kd::ShellState state;
    int closes = 0;
    // The callback stands for closing the view. It and `state` are tied to locals of this test, so
    // both are declared before the commands are registered.
    kc::registerCheckoutCommands(dispatcher, state, [&] { ++closes; });

    // Closing with nothing open is still a success with a null value, and it runs the close
    // callback as well.
    Answer closedFirst;
    dispatcher.dispatch("close_checkout_inline", Json::object(), closedFirst.reply());
    ASSERT_TRUE(closedFirst.result->ok());
    EXPECT_TRUE(closedFirst.result->value().is_null());
    EXPECT_FALSE(state.checkoutActive.load());

    Answer set;
    dispatcher.dispatch("set_checkout_active", {{"active", true}}, set.reply());
    ASSERT_TRUE(set.result->ok());
    EXPECT_TRUE(set.result->value().is_null());
    EXPECT_TRUE(state.checkoutActive.load());

    // A number is not converted to a boolean. The flag is true beforehand, so a 0 wrongly taken as
    // false would show up in the next check.
    Answer rejected;
    dispatcher.dispatch("set_checkout_active", {{"active", 0}}, rejected.reply());
    EXPECT_FALSE(rejected.result->ok());
    EXPECT_TRUE(state.checkoutActive.load()) << "a rejected call changed the flag";

    Answer closed;
    dispatcher.dispatch("close_checkout_inline", Json::object(), closed.reply());
    ASSERT_TRUE(closed.result->ok());
    EXPECT_FALSE(state.checkoutActive.load());
    // One run for each of the two close calls; setting the flag, accepted or rejected, does not
    // trigger the callback.
    EXPECT_EQ(closes, 2);
}
