/*
 * Checks the desktop commands for system information, updates, the draft file, the window
 * background, the keychain, the overlay and external links. Commands called by name go through a
 * dispatcher whose jobs run on the spot, so a test registers commands, calls one and reads its
 * reply in a straight line. A fake transport, an in-memory secret store and lambdas take the place
 * of the network, the keychain and process launching, and temporary folders act as the data
 * directory or the process list. Error texts are compared in full or by prefix, so rewording one
 * breaks a test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "commands/external.h"
#include "commands/files.h"
#include "commands/keychain.h"
#include "commands/overlay.h"
#include "commands/system.h"
#include "support/fake_http_transport.h"

namespace kd = kestro::desktop;
namespace kc = kestro::desktop::commands;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// A fresh folder for one test. The destructor deletes it with its contents, also when a failed
// ASSERT returns early.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp writes the random suffix over the six X's in place, so this must be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/kestro-commands-test.XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

// Both executor functions run the job at once on the calling thread, so a command has replied
// before dispatch returns. call() depends on that.
kc::Dispatcher inlineDispatcher() {
    return kc::Dispatcher(
        kc::Executor{[](std::function<void()> job) { job(); }, [](std::function<void()> job) { job(); }});
}

// Runs one command and returns its reply. The callback fills a local by reference, and that local
// is dereferenced straight after dispatch, so the dispatcher must reply before dispatch returns,
// as the one from inlineDispatcher() does. With a deferred reply the optional would still be empty
// here, and the callback would later write to a dead local.
kestro::native::Result<Json> call(const kc::Dispatcher& d, const char* name,
                                  const Json& args = Json::object()) {
    std::optional<kestro::native::Result<Json>> out;
    d.dispatch(name, args, [&](kestro::native::Result<Json> r) { out.emplace(std::move(r)); });
    return *out;
}

}  // namespace

// Rounding goes to the nearest hundredth. 1.005 GiB is 1079110533.12 bytes, so the third and
// fourth cases lie one byte apart on either side of the halfway point: 1079110534 gives 1.01 and
// 1079110533 gives 1.0.
TEST(SystemInfo, MemoryIsRoundedToHundredthsOfAGibibyte) {
    struct Case {
        std::uint64_t bytes;
        double gib;
    } cases[] = {
        {17179869184ull, 16.0}, {1610612736ull, 1.5}, {1079110534ull, 1.01}, {1079110533ull, 1.0}, {0, 0.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(kc::memoryGib(c.bytes), c.gib) << c.bytes;

    Json info = kc::systemInfo();
    EXPECT_EQ(info["platform"], "linux");
    EXPECT_GT(info["total_memory_gb"].get<double>(), 0.0);
    EXPECT_GE(info["cpu_count"].get<int>(), 1);
    EXPECT_EQ(info["has_apple_silicon"], false);
    // Four keys are checked by name above and the count fixes the total at five, so adding or
    // dropping a field means changing this test. On a non-const object [] inserts null for a
    // missing key, so it is the value checks that catch a misnamed field, not the count.
    std::vector<std::string> keys;
    for (auto it = info.begin(); it != info.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys.size(), 5u);
}

// Each feed answer is read as if version 0.1.0 were running. An equal or older version gives the
// same "nothing available" object as a 204, a leading "v" is accepted and kept in the reply, and
// missing notes become a null body. A pre-release such as 0.1.1-beta.1 still counts as newer than
// 0.1.0.
TEST(UpdateCheck, FeedAnswersMapToTheResponse) {
    const Json none = {{"available", false}, {"version", nullptr}, {"body", nullptr}};
    struct Case {
        int status;
        const char* body;
        Json expected;        // when it succeeds
        const char* failure;  // else
    } cases[] = {
        {204, "", none, nullptr},
        {200,
         R"({"version":"0.2.0","notes":"Faster."})",
         {{"available", true}, {"version", "0.2.0"}, {"body", "Faster."}},
         nullptr},
        {200,
         R"({"version":"v1.0.0"})",
         {{"available", true}, {"version", "v1.0.0"}, {"body", nullptr}},
         nullptr},
        {200, R"({"version":"0.1.0","notes":"same"})", none, nullptr},
        {200, R"({"version":"0.0.9"})", none, nullptr},
        {200,
         R"({"version":"0.1.1-beta.1"})",
         {{"available", true}, {"version", "0.1.1-beta.1"}, {"body", nullptr}},
         nullptr},
        {500, R"({"error":"down"})", {}, "Failed to check updates: the update feed answered with status 500"},
        {200,
         "<html>not a feed</html>",
         {},
         "Failed to check updates: the update feed's answer is not a JSON object"},
        {200,
         R"("just a string")",
         {},
         "Failed to check updates: the update feed's answer is not a JSON object"},
        {200,
         R"({"notes":"no version"})",
         {},
         "Failed to check updates: the update feed's answer has no valid version"},
        {200,
         R"({"version":"soon"})",
         {},
         "Failed to check updates: the update feed's answer has no valid version"},
    };
    for (const auto& c : cases) {
        auto r = kc::readUpdateAnswer({c.status, c.body}, "0.1.0");
        // A non-null failure text marks a case that must fail; its expected object is then left
        // empty and not looked at.
        if (c.failure) {
            ASSERT_FALSE(r.ok()) << c.body;
            EXPECT_EQ(r.error().message, c.failure);
        } else {
            ASSERT_TRUE(r.ok()) << c.body << ": " << r.error().message;
            EXPECT_EQ(r.value(), c.expected) << c.body;
        }
    }
    // The first argument is the candidate, the second the current version. Parts compare as
    // numbers: 10 beats 9, although as text "0.10.0" sorts before "0.9.9". A release candidate
    // ranks below its own release.
    EXPECT_TRUE(kc::isNewerVersion("0.10.0", "0.9.9"));
    EXPECT_FALSE(kc::isNewerVersion("0.1.0-rc.1", "0.1.0"));
    EXPECT_TRUE(kc::isNewerVersion("0.1.0", "0.1.0-rc.1"));
}

TEST(UpdateCheck, AsksTheFeedForThisTargetAndVersionAndReportsTransportFailures) {
    kd::AppConfig config = kd::buildConfig().value();
    config.updateEndpoint = "http://127.0.0.1:9/desktop/{{target}}/{{current_version}}";
    // The handler fails each request, yet the fake still records it, so one call shows both what
    // was asked and how a transport error is reported.
    auto http = std::make_shared<kestro::native::testing::FakeTransport>();
    http->handler = [](const kestro::native::HttpRequest&) {
        return kestro::native::Result<kestro::native::HttpResponse>(
            kestro::native::Error{"Couldn't connect to server"});
    };
    auto d = inlineDispatcher();
    kc::registerSystemCommands(d, config, http);
    auto r = call(d, "check_for_updates");
    ASSERT_EQ(http->sent().size(), 1u);
    // Both placeholders in the endpoint must be filled in: the target becomes linux-x86_64 and the
    // version 0.1.0. The expected values tie this test to a build for that target with that
    // version.
    const auto asked = http->sent()[0];
    EXPECT_EQ(asked.method, "GET");
    EXPECT_EQ(asked.url, "http://127.0.0.1:9/desktop/linux-x86_64/0.1.0");
    EXPECT_TRUE(asked.followRedirects);
    EXPECT_EQ(asked.maxBodyBytes, 1024u * 1024u) << "a feed answer is small";
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "Failed to check updates: Couldn't connect to server");

    // A second dispatcher and transport keep this part apart from the first, so an empty sent()
    // proves that the invalid address was noticed before a request went out.
    config.updateEndpoint = "not a url {{target}}";
    auto broken = inlineDispatcher();
    auto unused = std::make_shared<kestro::native::testing::FakeTransport>();
    kc::registerSystemCommands(broken, config, unused);
    auto unavailable = call(broken, "check_for_updates");
    EXPECT_TRUE(unused->sent().empty()) << "asked a feed without a valid address";
    ASSERT_FALSE(unavailable.ok());
    // rfind with position 0 can match only at the start, which makes this a prefix test. The rest
    // of the message is left open.
    EXPECT_EQ(unavailable.error().message.rfind("Updater is unavailable: ", 0), 0u)
        << unavailable.error().message;
}

// The draft lives at <data dir>/<app id>/documents/draft.txt, and each save replaces the one
// before. Loading before the first save is not an error: it gives empty content and the path the
// draft would have.
TEST(DraftFile, SavesAndLoadsTheOneDraft) {
    TempDir dir;
    kc::DraftFile draft([&]() -> kestro::native::Result<fs::path> { return dir.path; }, "app.kestro.desktop");
    const std::string path = (dir.path / "app.kestro.desktop" / "documents" / "draft.txt").string();

    auto empty = draft.load();  // before any save; the folder is not created
    ASSERT_TRUE(empty.ok()) << empty.error().message;
    EXPECT_EQ(empty.value(), (Json{{"content", ""}, {"path", path}}));
    EXPECT_FALSE(fs::exists(dir.path / "app.kestro.desktop"));

    // The count is in UTF-8 bytes, not characters: "é" is 2, and the last text has 21 characters
    // but 25 bytes, because the dash and the tick take 3 each. The empty text comes after others,
    // so it also shows that saving nothing clears the draft.
    struct Case {
        std::string content;
        int bytes;
    } cases[] = {{"ab", 2}, {"\xc3\xa9", 2}, {"", 0}, {"line one\nline two — ✓", 25}};
    for (const auto& c : cases) {
        auto saved = draft.save(c.content);
        ASSERT_TRUE(saved.ok()) << saved.error().message;
        EXPECT_EQ(saved.value(), (Json{{"path", path}, {"bytes", c.bytes}}));
        auto loaded = draft.load();
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
        EXPECT_EQ(loaded.value()["content"], c.content);
    }
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file-type bits of st_mode. What remains must be read and write for the
    // owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // After four saves the folder may hold only draft.txt, so anything a save writes on the side
    // must be gone when it returns.
    size_t files = 0;
    for ([[maybe_unused]] const auto& e :
         fs::directory_iterator(dir.path / "app.kestro.desktop" / "documents"))
        ++files;
    EXPECT_EQ(files, 1u) << "a temporary file was left behind";
}

TEST(DraftFile, FailuresCarryTheirPrefix) {
    TempDir dir;
    // The data directory is looked up through a callback that can fail. Save and load must both
    // pass its message on behind the same prefix.
    kc::DraftFile nowhere(
        []() -> kestro::native::Result<fs::path> {
            return kestro::native::Error{"neither XDG_DATA_HOME nor HOME is set"};
        },
        "app.kestro.desktop");
    EXPECT_EQ(nowhere.save("x").error().message,
              "Failed to resolve app data dir: neither XDG_DATA_HOME nor HOME is set");
    EXPECT_EQ(nowhere.load().error().message,
              "Failed to resolve app data dir: neither XDG_DATA_HOME nor HOME is set");

    // A file where the folder should be.
    std::ofstream(dir.path / "app.kestro.desktop") << "x";
    kc::DraftFile blocked([&]() -> kestro::native::Result<fs::path> { return dir.path; },
                          "app.kestro.desktop");
    auto saved = blocked.save("x");
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().message.rfind("Failed to create documents dir: ", 0), 0u)
        << saved.error().message;

    // Uses a subfolder of its own, since the plain file made above blocks the first location. The
    // save has to come first because it creates the folders; the stream then overwrites the draft
    // with 0xff and 0xfe, bytes that never occur in UTF-8. The stream is a temporary, so it is
    // closed and flushed before load runs.
    kc::DraftFile draft([&]() -> kestro::native::Result<fs::path> { return dir.path / "other"; },
                        "app.kestro.desktop");
    ASSERT_TRUE(draft.save("ok").ok());
    std::ofstream(dir.path / "other" / "app.kestro.desktop" / "documents" / "draft.txt") << "\xff\xfe bad";
    EXPECT_EQ(draft.load().error().message, "Failed to load document: the file is not valid UTF-8 text");
}

// Only "#" followed by exactly six hex digits passes. The refused values cover too few digits, a
// missing "#", a non-hex digit, a colour name and text after a valid colour.
TEST(WindowBackgroundFile, KeepsOnlyAColour) {
    TempDir dir;
    kc::WindowBackgroundFile background([&]() -> kestro::native::Result<fs::path> { return dir.path; },
                                        "app.kestro.desktop");
    EXPECT_EQ(background.load(), std::nullopt);  // nothing kept yet
    ASSERT_TRUE(background.save("#0e1412").ok());
    EXPECT_EQ(background.load(), "#0e1412");
    for (const char* bad : {"", "#0e14", "0e1412ff", "#0e141z", "red", "#0e1412; x", "url(x)"}) {
        auto saved = background.save(bad);
        ASSERT_FALSE(saved.ok()) << bad;
        EXPECT_EQ(saved.error().message, "Failed to keep the window background: not a #rrggbb colour");
    }
    EXPECT_EQ(background.load(), "#0e1412");  // a refused colour changes nothing
    // Writes to the file directly, past the check in save. Load must check the content again and
    // treat a bad value as if nothing had been kept.
    std::ofstream(dir.path / "app.kestro.desktop" / "window-background") << "javascript:alert(1)";
    EXPECT_EQ(background.load(), std::nullopt);
}

namespace {

// A secret store held in a map. A non-empty failure makes get, set and remove fail before they
// touch the items. Otherwise an absent account is reported as missing by get, which is distinct
// from a failure, and counts as done for remove.
class FakeStore : public kestro::native::SecretStore {
  public:
    std::map<std::string, std::string> items;
    std::string failure;  // every call fails with this when set
    kestro::native::SecretResult get(std::string_view account) override {
        if (!failure.empty()) return kestro::native::SecretResult::failure(failure);
        auto it = items.find(std::string(account));
        return it == items.end() ? kestro::native::SecretResult::missing()
                                 : kestro::native::SecretResult::found(it->second);
    }
    kestro::native::SecretResult set(std::string_view account, std::string_view value) override {
        if (!failure.empty()) return kestro::native::SecretResult::failure(failure);
        items[std::string(account)] = value;
        return kestro::native::SecretResult::done();
    }
    kestro::native::SecretResult remove(std::string_view account) override {
        if (!failure.empty()) return kestro::native::SecretResult::failure(failure);
        items.erase(std::string(account));
        return kestro::native::SecretResult::done();
    }
};

}  // namespace

// Reading or deleting an absent key succeeds with null, so callers need no special case for a
// first run. Setting a key twice leaves one item with the later value. An empty key has its own
// "entry" error, while a store failure is prefixed with the operation that met it.
TEST(KeychainCommands, MissingItemsAreNullAndFailuresNameTheOperation) {
    auto store = std::make_shared<FakeStore>();
    auto d = inlineDispatcher();
    kc::registerKeychainCommands(d, store);
    EXPECT_TRUE(call(d, "keychain_get", {{"key", "kestro.jwt"}}).value().is_null());
    EXPECT_TRUE(call(d, "keychain_delete", {{"key", "kestro.jwt"}}).value().is_null());
    ASSERT_TRUE(call(d, "keychain_set", {{"key", "kestro.jwt"}, {"value", "one"}}).ok());
    ASSERT_TRUE(call(d, "keychain_set", {{"key", "kestro.jwt"}, {"value", "two"}}).ok());
    EXPECT_EQ(call(d, "keychain_get", {{"key", "kestro.jwt"}}).value(), "two");
    EXPECT_EQ(store->items.size(), 1u);
    EXPECT_EQ(call(d, "keychain_get", {{"key", ""}}).error().message,
              "keychain entry error: the key is empty");

    store->failure = "Cannot create an item in a locked collection";
    EXPECT_EQ(call(d, "keychain_get", {{"key", "k"}}).error().message,
              "keychain get error: Cannot create an item in a locked collection");
    EXPECT_EQ(call(d, "keychain_set", {{"key", "k"}, {"value", "v"}}).error().message,
              "keychain set error: Cannot create an item in a locked collection");
    EXPECT_EQ(call(d, "keychain_delete", {{"key", "k"}}).error().message,
              "keychain delete error: Cannot create an item in a locked collection");
}

// The launcher takes three callbacks: is the overlay running, where is it, and start it. The
// result is true if it was running or has been started, false if no overlay is found, and an error
// only if starting it fails. The false case is therefore not a failure to the caller.
TEST(OverlayLauncher, StartsTheOverlayOnlyWhenItIsNotRunning) {
    int spawned = 0;
    bool running = false;
    std::optional<fs::path> where = fs::path("/opt/KestroOverlay");
    std::string spawnFailure;
    kc::OverlayLauncher launcher{
        [&] { return running; },
        [&] { return where; },
        [&](const fs::path&) -> kestro::native::Result<bool> {
            if (!spawnFailure.empty()) return kestro::native::Error{spawnFailure};
            ++spawned;
            return true;
        },
    };
    running = true;
    EXPECT_TRUE(launcher.ensureRunning().value());
    EXPECT_EQ(spawned, 0);
    running = false;
    EXPECT_TRUE(launcher.ensureRunning().value());
    EXPECT_EQ(spawned, 1);
    where.reset();
    EXPECT_FALSE(launcher.ensureRunning().value());
    where = fs::path("/opt/KestroOverlay");
    spawnFailure = "Failed to execute child process (Permission denied)";
    EXPECT_EQ(launcher.ensureRunning().error().message,
              "failed to launch overlay: Failed to execute child process (Permission denied)");
}

// The first argument is an override path, the second the folder of the shell's executable. An
// override that does not exist, or a null one, falls back to
// ../lib/kestro-desktop/resources/KestroOverlay beside that folder, and to nothing if that is
// absent too. Paths compare by their text, so a result still containing "bin/.." would not match.
TEST(OverlayLauncher, FindsTheOverlayFromTheEnvironmentOrBesideTheShell) {
    TempDir dir;
    fs::create_directories(dir.path / "bin");
    fs::create_directories(dir.path / "lib" / "kestro-desktop" / "resources");
    const fs::path installed = dir.path / "lib" / "kestro-desktop" / "resources" / "KestroOverlay";
    const fs::path custom = dir.path / "custom-overlay";
    std::ofstream(custom) << "";
    EXPECT_EQ(kc::findOverlay(custom.c_str(), dir.path / "bin"), custom);
    EXPECT_FALSE(kc::findOverlay((dir.path / "missing").c_str(), dir.path / "bin"));  // and nothing installed
    std::ofstream(installed) << "";
    EXPECT_EQ(kc::findOverlay((dir.path / "missing").c_str(), dir.path / "bin"), installed);
    EXPECT_EQ(kc::findOverlay(nullptr, dir.path / "bin"), installed);
}

// Builds a folder shaped like /proc: one subfolder per process, whose owner is the process's user
// and whose comm file holds its name and a newline.
TEST(OverlayLauncher, TheProcessProbeSeesOnlyThisUsersProcesses) {
    TempDir proc;
    auto add = [&](const char* pid, const char* comm, uid_t uid) {
        fs::create_directories(proc.path / pid);
        std::ofstream(proc.path / pid / "comm") << comm << "\n";
        ASSERT_EQ(::chown((proc.path / pid).c_str(), uid, static_cast<gid_t>(-1)), 0);
    };
    const uid_t me = ::getuid();
    const uid_t other = me + 4242;
    add("100", "bash", me);
    add("200", "KestroOverlay", other);
    add("self", "KestroOverlay", me);  // not a process number
    if (me != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    // None of the entries fits yet: 100 has another name, 200 belongs to another user, and "self"
    // has the right name and owner but is not a number.
    EXPECT_FALSE(kc::userProcessRunning("KestroOverlay", me, proc.path));
    EXPECT_TRUE(kc::userProcessRunning("KestroOverlay", other, proc.path));
    add("300", "KestroOverlay", me);
    // The environment is a run of NUL-terminated entries, so the length is given explicitly;
    // without it the string would stop after HOME=/root. The 49 bytes are 10 and 37 characters
    // plus a NUL for each entry.
    std::ofstream(proc.path / "300" / "environ")
        << std::string("HOME=/root\0DBUS_SESSION_BUS_ADDRESS=unix:path=/a\0", 49);
    EXPECT_TRUE(kc::userProcessRunning("KestroOverlay", me, proc.path));
    // The name has to match in full, so a prefix one letter short finds nothing.
    EXPECT_FALSE(kc::userProcessRunning("KestroOverla", me, proc.path));
    // Another desktop session of the same user does not count.
    EXPECT_TRUE(kc::userProcessRunning("KestroOverlay", me, proc.path, "unix:path=/a"));
    EXPECT_FALSE(kc::userProcessRunning("KestroOverlay", me, proc.path, "unix:path=/b"));
}

// The opener records each address it accepts and fails for one containing "fail", so the final
// list shows exactly what was opened. Schemes are matched in lower case only. A space becomes %20
// while an existing %20 stays as it is, and a mailto address loses its query, so no attachment can
// be passed along.
TEST(ExternalCommand, OpensTheRebuiltUrlAndRefusesTheRestWithoutOpeningAnything) {
    std::vector<std::string> opened;
    auto d = inlineDispatcher();
    kc::registerExternalCommands(d, [&](const std::string& url) -> kestro::native::Result<bool> {
        if (url.find("fail") != std::string::npos) return kestro::native::Error{"Operation not supported"};
        opened.push_back(url);
        return true;
    });
    EXPECT_EQ(call(d, "open_external", {{"url", "ftp://x"}}).error().message,
              "unsupported external url scheme");
    EXPECT_EQ(call(d, "open_external", {{"url", "HTTPS://kestro.ai"}}).error().message,
              "unsupported external url scheme");
    EXPECT_EQ(call(d, "open_external", {{"url", "https://kestro.ai/\nx"}}).error().message,
              "unsupported external url: it contains control characters");
    EXPECT_TRUE(call(d, "open_external", {{"url", "https://kestro.ai/a b?x=%20"}}).value().is_null());
    EXPECT_TRUE(call(d, "open_external", {{"url", "mailto:a@x.test?attach=/etc/passwd"}}).value().is_null());
    EXPECT_EQ(call(d, "open_external", {{"url", "https://fail.example/"}}).error().message,
              "failed to open url: Operation not supported");
    EXPECT_EQ(opened, (std::vector<std::string>{"https://kestro.ai/a%20b?x=%20", "mailto:a@x.test"}));
}
