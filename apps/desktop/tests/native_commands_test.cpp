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

namespace kd = kestro::desktop;
namespace kc = kestro::desktop::commands;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/kestro-commands-test.XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

kc::Dispatcher inlineDispatcher() {
    return kc::Dispatcher(
        kc::Executor{[](std::function<void()> job) { job(); }, [](std::function<void()> job) { job(); }});
}

kd::Result<Json> call(const kc::Dispatcher& d, const char* name, const Json& args = Json::object()) {
    std::optional<kd::Result<Json>> out;
    d.dispatch(name, args, [&](kd::Result<Json> r) { out.emplace(std::move(r)); });
    return *out;
}

}  // namespace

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
    std::vector<std::string> keys;
    for (auto it = info.begin(); it != info.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys.size(), 5u);
}

TEST(UpdateCheck, FeedAnswersMapToTheResponse) {
    const Json none = {{"available", false}, {"version", nullptr}, {"body", nullptr}};
    struct Case {
        long status;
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
        if (c.failure) {
            ASSERT_FALSE(r.ok()) << c.body;
            EXPECT_EQ(r.error(), c.failure);
        } else {
            ASSERT_TRUE(r.ok()) << c.body << ": " << r.error();
            EXPECT_EQ(r.value(), c.expected) << c.body;
        }
    }
    EXPECT_TRUE(kc::isNewerVersion("0.10.0", "0.9.9"));
    EXPECT_FALSE(kc::isNewerVersion("0.1.0-rc.1", "0.1.0"));
    EXPECT_TRUE(kc::isNewerVersion("0.1.0", "0.1.0-rc.1"));
}

TEST(UpdateCheck, AsksTheFeedForThisTargetAndVersionAndReportsTransportFailures) {
    kd::AppConfig config = kd::buildConfig().value();
    config.updateEndpoint = "http://127.0.0.1:9/desktop/{{target}}/{{current_version}}";
    std::string asked;
    auto d = inlineDispatcher();
    kc::registerSystemCommands(d, config, [&](const std::string& url) -> kd::Result<kc::HttpAnswer> {
        asked = url;
        return kd::Error{"Couldn't connect to server"};
    });
    auto r = call(d, "check_for_updates");
    EXPECT_EQ(asked, "http://127.0.0.1:9/desktop/linux-x86_64/0.1.0");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Failed to check updates: Couldn't connect to server");

    config.updateEndpoint = "not a url {{target}}";
    auto broken = inlineDispatcher();
    kc::registerSystemCommands(broken, config, [](const std::string&) -> kd::Result<kc::HttpAnswer> {
        ADD_FAILURE() << "asked a feed without a valid address";
        return kc::HttpAnswer{204, ""};
    });
    auto unavailable = call(broken, "check_for_updates");
    ASSERT_FALSE(unavailable.ok());
    EXPECT_EQ(unavailable.error().rfind("Updater is unavailable: ", 0), 0u) << unavailable.error();
}

TEST(DraftFile, SavesAndLoadsTheOneDraft) {
    TempDir dir;
    kc::DraftFile draft([&]() -> kd::Result<fs::path> { return dir.path; }, "app.kestro.desktop");
    const std::string path = (dir.path / "app.kestro.desktop" / "documents" / "draft.txt").string();

    auto empty = draft.load();  // before any save; the folder is not created
    ASSERT_TRUE(empty.ok()) << empty.error();
    EXPECT_EQ(empty.value(), (Json{{"content", ""}, {"path", path}}));
    EXPECT_FALSE(fs::exists(dir.path / "app.kestro.desktop"));

    struct Case {
        std::string content;
        int bytes;
    } cases[] = {{"ab", 2}, {"\xc3\xa9", 2}, {"", 0}, {"line one\nline two — ✓", 25}};
    for (const auto& c : cases) {
        auto saved = draft.save(c.content);
        ASSERT_TRUE(saved.ok()) << saved.error();
        EXPECT_EQ(saved.value(), (Json{{"path", path}, {"bytes", c.bytes}}));
        auto loaded = draft.load();
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        EXPECT_EQ(loaded.value()["content"], c.content);
    }
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    size_t files = 0;
    for ([[maybe_unused]] const auto& e :
         fs::directory_iterator(dir.path / "app.kestro.desktop" / "documents"))
        ++files;
    EXPECT_EQ(files, 1u) << "a temporary file was left behind";
}

TEST(DraftFile, FailuresCarryTheirPrefix) {
    TempDir dir;
    kc::DraftFile nowhere(
        []() -> kd::Result<fs::path> { return kd::Error{"neither XDG_DATA_HOME nor HOME is set"}; },
        "app.kestro.desktop");
    EXPECT_EQ(nowhere.save("x").error(),
              "Failed to resolve app data dir: neither XDG_DATA_HOME nor HOME is set");
    EXPECT_EQ(nowhere.load().error(),
              "Failed to resolve app data dir: neither XDG_DATA_HOME nor HOME is set");

    // A file where the folder should be.
    std::ofstream(dir.path / "app.kestro.desktop") << "x";
    kc::DraftFile blocked([&]() -> kd::Result<fs::path> { return dir.path; }, "app.kestro.desktop");
    auto saved = blocked.save("x");
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().rfind("Failed to create documents dir: ", 0), 0u) << saved.error();

    kc::DraftFile draft([&]() -> kd::Result<fs::path> { return dir.path / "other"; }, "app.kestro.desktop");
    ASSERT_TRUE(draft.save("ok").ok());
    std::ofstream(dir.path / "other" / "app.kestro.desktop" / "documents" / "draft.txt") << "\xff\xfe bad";
    EXPECT_EQ(draft.load().error(), "Failed to load document: the file is not valid UTF-8 text");
}

namespace {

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
    EXPECT_EQ(call(d, "keychain_get", {{"key", ""}}).error(), "keychain entry error: the key is empty");

    store->failure = "Cannot create an item in a locked collection";
    EXPECT_EQ(call(d, "keychain_get", {{"key", "k"}}).error(),
              "keychain get error: Cannot create an item in a locked collection");
    EXPECT_EQ(call(d, "keychain_set", {{"key", "k"}, {"value", "v"}}).error(),
              "keychain set error: Cannot create an item in a locked collection");
    EXPECT_EQ(call(d, "keychain_delete", {{"key", "k"}}).error(),
              "keychain delete error: Cannot create an item in a locked collection");
}

TEST(OverlayLauncher, StartsTheOverlayOnlyWhenItIsNotRunning) {
    int spawned = 0;
    bool running = false;
    std::optional<fs::path> where = fs::path("/opt/KestroOverlay");
    std::string spawnFailure;
    kc::OverlayLauncher launcher{
        [&] { return running; },
        [&] { return where; },
        [&](const fs::path&) -> kd::Result<bool> {
            if (!spawnFailure.empty()) return kd::Error{spawnFailure};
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
    EXPECT_EQ(launcher.ensureRunning().error(),
              "failed to launch overlay: Failed to execute child process (Permission denied)");
}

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
    EXPECT_FALSE(kc::userProcessRunning("KestroOverlay", me, proc.path));
    EXPECT_TRUE(kc::userProcessRunning("KestroOverlay", other, proc.path));
    add("300", "KestroOverlay", me);
    std::ofstream(proc.path / "300" / "environ")
        << std::string("HOME=/root\0DBUS_SESSION_BUS_ADDRESS=unix:path=/a\0", 49);
    EXPECT_TRUE(kc::userProcessRunning("KestroOverlay", me, proc.path));
    EXPECT_FALSE(kc::userProcessRunning("KestroOverla", me, proc.path));
    // Another desktop session of the same user does not count.
    EXPECT_TRUE(kc::userProcessRunning("KestroOverlay", me, proc.path, "unix:path=/a"));
    EXPECT_FALSE(kc::userProcessRunning("KestroOverlay", me, proc.path, "unix:path=/b"));
}

TEST(ExternalCommand, RefusesOtherSchemesWithoutOpeningAnything) {
    std::vector<std::string> opened;
    auto d = inlineDispatcher();
    kc::registerExternalCommands(d, [&](const std::string& url) -> kd::Result<bool> {
        if (url.find("fail") != std::string::npos) return kd::Error{"Operation not supported"};
        opened.push_back(url);
        return true;
    });
    EXPECT_EQ(call(d, "open_external", {{"url", "ftp://x"}}).error(), "unsupported external url scheme");
    EXPECT_EQ(call(d, "open_external", {{"url", "HTTPS://kestro.ai"}}).error(),
              "unsupported external url scheme");
    EXPECT_TRUE(call(d, "open_external", {{"url", "https://kestro.ai/a b?x=%20"}}).value().is_null());
    EXPECT_EQ(call(d, "open_external", {{"url", "https://fail.example/"}}).error(),
              "failed to open url: Operation not supported");
    EXPECT_EQ(opened, std::vector<std::string>{"https://kestro.ai/a b?x=%20"});
}
