// The account store: usage shown, checkout and portal addresses from the server,
// the plan ladder, and clicks while a request runs.
#include "core/account_store.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "overlay_fakes.h"

namespace kestro::overlay {
namespace {

using testing::answer;

// Runs an AccountStore against a fake transport, with a task queue that the tests step by hand. A
// queued task is a callable that does the request when run and returns a second callable that
// delivers the result; tests either run both themselves or let tasks.drain() do it. The transport
// handler answers from the fixture's reply fields, so a test sets those before the work runs.
// Pages the store opens are collected in opened, and its change notifications are counted in
// changes.
class AccountStoreTest : public ::testing::Test, protected testing::OverlayStack {
  protected:
    // The OverlayStack base is constructed before the members, so client, access and settings
    // exist by the time service and store are built from them.
    AccountStoreTest()
        : OverlayStack("https://api.example.test"),
          service(client, settings),
          store(client, service, access, settings, KestroEndpoint{"https://api.example.test", "https://app.example.test"},
                tasks, [this](const std::string& url) { opened.push_back(url); }) {
        secrets.put("kestro.jwt", "tok");
        store.onChanged = [this] { ++changes; };
        // The reply fields are read when a request arrives, not when the handler is set, so a test
        // can change the next answer by assigning a field. A path that matches none of the three
        // gets a 404.
        transport.handler = [this](const HttpRequest& r) {
            if (r.url.find("/v1/quota") != std::string::npos) return answer(200, quotaReply);
            if (r.url.find("/v1/billing/checkout") != std::string::npos) return answer(checkoutStatus, checkoutReply);
            if (r.url.find("/v1/billing/portal") != std::string::npos) return answer(200, portalReply);
            return answer(404, "{}");
        };
    }

    // Going through dump() keeps the reply valid JSON whatever the address is, so a bad address
    // tests the address check and not the parser.
    static std::string checkoutAt(const std::string& url) {
        return Json{{"data", {{"checkoutUrl", url}, {"checkoutId", "co_1"}}}}.dump();
    }

    // Declared ahead of store, as tasks is, because members are built in declaration order and the
    // store's constructor takes both.
    KestroService service;
    testing::FakeTasks tasks;
    AccountStore store;
    std::vector<std::string> opened;
    int changes = 0;
    std::string quotaReply;
    int checkoutStatus = 200;
    std::string checkoutReply = checkoutAt("https://pay.example.test/session/1");
    std::string portalReply = R"({"data":{"url":"https://pay.example.test/portal/1"}})";
};

// All cases run on one store, so a case that expects nothing also shows that the usage before it
// is gone: the suspended case follows one that showed 70 words used.
TEST_F(AccountStoreTest, PrimaryWordUsageOverQuotaAnswers) {
    struct Case {
        const char* name;
        std::string quota;
        // No value here means that no usage at all is expected. A value here with no limit below
        // means unlimited use.
        std::optional<std::int64_t> used;
        std::optional<std::int64_t> limit;
    };
    const Case cases[] = {
        {"translate wins over rewrite",
         R"({"data":{"plan":"spark","features":{"rewrite":{"used":9,"limit":500,"unit":"words"},
             "translate":{"used":1200,"limit":50000,"unit":"words"}}}})",
         1200, 50000},
        {"rewrite when no translate",
         R"({"data":{"features":{"rewrite":{"used":9,"limit":500,"unit":"words"}}}})", 9, 500},
        {"unlimited (null limit)",
         R"({"data":{"plan":"max","features":{"translate":{"used":70,"limit":null,"unit":"words"}}}})", 70,
         std::nullopt},
        {"metering suspended shows nothing",
         R"({"data":{"meteringSuspended":true,"features":{"translate":{"used":1,"limit":3000,"unit":"words"}}}})",
         std::nullopt, std::nullopt},
        {"no word feature", R"({"data":{"features":{"cowriter":{"used":1,"limit":10,"unit":"messages"}}}})",
         std::nullopt, std::nullopt},
        {"an answer that does not decode", R"({"data":{"plan":"pro"}})", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        quotaReply = c.quota;
        store.refreshQuota();
        tasks.drain();
        const auto usage = store.primaryWordUsage();
        EXPECT_EQ(usage.has_value(), c.used.has_value()) << c.name;
        // Both sides are checked for a value before they are dereferenced; a mismatch has already
        // failed on the line above.
        if (usage && c.used) {
            EXPECT_EQ(usage->used, *c.used) << c.name;
            EXPECT_EQ(usage->limit, c.limit) << c.name;
        }
    }
    // Six cases give six notifications. A store that stayed silent on the undecodable answer would
    // stop at five.
    EXPECT_EQ(changes, 6) << "every answer, good or bad, redraws the menu";
}

TEST_F(AccountStoreTest, SigningOutDropsTheQuotaWithoutARequest) {
    quotaReply = R"({"data":{"features":{"translate":{"used":1,"limit":3000,"unit":"words"}}}})";
    store.refreshQuota();
    tasks.drain();
    // Shows that there is a quota to lose, without which the later check for no quota would prove
    // nothing.
    ASSERT_TRUE(store.primaryWordUsage());
    secrets.items.erase("kestro.jwt");
    // The token is cached once read, so erasing the stored item signs the user out here only after
    // a reload.
    access.reload();
    // Counted after the first refresh, so an equal count at the end means the signed-out refresh
    // sent nothing, even with the queue drained.
    const auto before = transport.countPath("/v1/quota");
    store.refreshQuota();
    tasks.drain();
    EXPECT_FALSE(store.quota());
    EXPECT_EQ(transport.countPath("/v1/quota"), before);
}

TEST_F(AccountStoreTest, AnOlderQuotaAnswerArrivingLateIsDropped) {
    quotaReply = R"({"data":{"features":{"translate":{"used":1,"limit":3000,"unit":"words"}}}})";
    // Two refreshes are queued, and their answers are then delivered in reverse order.
    store.refreshQuota();
    store.refreshQuota();
    auto first = std::move(tasks.queue.front());
    tasks.queue.pop_front();
    // Sends the first request while the reply still says 1 and holds back its delivery. The second
    // refresh then runs in full with 2.
    auto firstThen = first();
    quotaReply = R"({"data":{"features":{"translate":{"used":2,"limit":3000,"unit":"words"}}}})";
    tasks.drain();
    // The older answer lands last. If the last delivery simply won, the usage would go back from 2
    // to 1.
    firstThen();
    ASSERT_TRUE(store.primaryWordUsage());
    EXPECT_EQ(store.primaryWordUsage()->used, 2);
}

TEST_F(AccountStoreTest, CheckoutAddressesFromTheServerOpenOnlyWhenSafe) {
    struct Case {
        std::string checkoutUrl;
        int status;
        std::string expected;
    };
    const std::string pricing = "https://app.example.test/pricing";
    // Plain http is accepted for the loopback address but not for another host. The last case has
    // an acceptable address, so its fallback comes from the 502 status alone.
    const Case cases[] = {
        {"https://pay.example.test/session/1", 200, "https://pay.example.test/session/1"},
        {"http://127.0.0.1:8787/__provider/session/2", 200, "http://127.0.0.1:8787/__provider/session/2"},
        {"http://pay.example.test/session/3", 200, pricing},
        {"file:///etc/passwd", 200, pricing},
        {"javascript:alert(1)", 200, pricing},
        {"not a url", 200, pricing},
        {"", 200, pricing},
        {"https://pay.example.test/session/4", 502, pricing},
    };
    for (const auto& c : cases) {
        opened.clear();
        checkoutReply = checkoutAt(c.checkoutUrl);
        checkoutStatus = c.status;
        store.upgrade("pro");
        tasks.drain();
        ASSERT_EQ(opened.size(), 1u) << c.checkoutUrl;
        EXPECT_EQ(opened[0], c.expected) << c.checkoutUrl;
        // The busy state has to end after a refused address or a failed request too, or the next
        // case's click would be ignored.
        EXPECT_FALSE(store.busy());
    }
    const auto sent = transport.sent();
    const auto body = Json::parse(*sent.back().body);
    EXPECT_EQ(body["plan"], "pro");
}

TEST_F(AccountStoreTest, PortalAddressesFromTheServerOpenOnlyWhenSafe) {
    const std::string billing = "https://app.example.test/billing";
    const std::pair<std::string, std::string> cases[] = {
        {R"({"data":{"url":"https://pay.example.test/portal/1"}})", "https://pay.example.test/portal/1"},
        {R"({"data":{"message":"No subscription to manage."}})", billing},
        {R"({"data":{"url":"ftp://pay.example.test/portal"}})", billing},
        {R"({"data":{"url":"http://10.0.0.1/portal"}})", billing},
        {R"(not json)", billing},
    };
    for (const auto& [reply, expected] : cases) {
        opened.clear();
        portalReply = reply;
        store.manage();
        tasks.drain();
        ASSERT_EQ(opened.size(), 1u) << reply;
        EXPECT_EQ(opened[0], expected) << reply;
    }
}

TEST_F(AccountStoreTest, ASecondClickWhileTheFirstRunsIsIgnoredUntilItEnds) {
    store.upgrade("pro");
    EXPECT_TRUE(store.busy());
    store.upgrade("pro");
    store.manage();
    // Upgrade and manage share one busy state, so three clicks leave one task.
    EXPECT_EQ(tasks.queue.size(), 1u);
    // Still busy while the request is out and until its page has been opened.
    auto work = std::move(tasks.queue.front());
    tasks.queue.pop_front();
    // The request is finished here but its page is not open yet, which is the gap where another
    // click could start a second checkout.
    auto then = work();
    EXPECT_TRUE(store.busy());
    store.upgrade("pro");
    EXPECT_TRUE(tasks.queue.empty());
    then();
    EXPECT_FALSE(store.busy());
    EXPECT_EQ(opened.size(), 1u);
    store.upgrade("pro");
    EXPECT_EQ(tasks.queue.size(), 1u) << "a click after the first ended works again";
}

TEST_F(AccountStoreTest, APlanAlreadyHeldOrHigherGoesToThePortalNeverToACheckout) {
    struct Case {
        const char* plan;
        const char* target;
        bool checkout;
    };
    // The plans rank free, spark, pro, max. Checkout is for a target above the held plan; an equal
    // one, such as spark to spark, goes to the portal.
    const Case cases[] = {{"free", "spark", true}, {"free", "pro", true}, {"spark", "pro", true},
                          {"spark", "spark", false}, {"pro", "pro", false}, {"max", "pro", false},
                          {"max", "spark", false}};
    for (const auto& c : cases) {
        // No quota has been fetched in this loop, so the cached plan is what decides.
        settings.cacheAccount("ana@kestro.test", std::string(c.plan), std::nullopt);
        opened.clear();
        // The transport keeps counting across cases, so each case compares against its own
        // starting count.
        const auto checkouts = transport.countPath("/v1/billing/checkout");
        store.upgrade(c.target);
        tasks.drain();
        EXPECT_EQ(transport.countPath("/v1/billing/checkout") - checkouts, c.checkout ? 1 : 0)
            << c.plan << " -> " << c.target;
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], c.checkout ? "https://pay.example.test/session/1" : "https://pay.example.test/portal/1")
            << c.plan << " -> " << c.target;
    }
    // The plan of a fresh quota answer outranks the cached one.
    settings.cacheAccount("ana@kestro.test", std::string("free"), std::nullopt);
    // With the cached free plan alone, pro would go to checkout. The answer's max plan ranks above
    // pro, so the checkout count must not move.
    quotaReply = R"({"data":{"plan":"max","features":{}}})";
    store.refreshQuota();
    tasks.drain();
    const auto checkouts = transport.countPath("/v1/billing/checkout");
    store.upgrade("pro");
    tasks.drain();
    EXPECT_EQ(transport.countPath("/v1/billing/checkout"), checkouts);
}

}  // namespace
}  // namespace kestro::overlay
