/*
 * Holds the last quota answer and a busy flag, and turns plan clicks into browser pages. Requests
 * run inside tasks_, and each returns a closure that applies its result on the window thread, so
 * quota_, busy_ and quotaGeneration_ need no lock. A click is ignored while busy_ is set.
 */
#include "account_store.h"

#include "url.h"

namespace kestro::overlay {

int planRank(const std::optional<std::string>& plan) {
    if (plan == "spark") return 1;
    if (plan == "pro") return 2;
    if (plan == "max") return 3;
    return 0;
}

AccountStore::AccountStore(KestroAPIClient& api, KestroService& service, TokenStore& access, Settings& settings,
                           KestroEndpoint endpoint, TaskRunner& tasks, OpenUrl openUrl)
    : api_(api),
      service_(service),
      access_(access),
      settings_(settings),
      endpoint_(std::move(endpoint)),
      tasks_(tasks),
      openUrl_(std::move(openUrl)) {}

std::optional<QuotaFeatureUsage> AccountStore::primaryWordUsage() const {
    // An answer without the suspended flag counts as metering being active.
    if (!quota_ || quota_->meteringSuspended.value_or(false)) return std::nullopt;
    for (const char* id : {"translate", "rewrite"}) {
        const auto it = quota_->features.find(id);
        if (it != quota_->features.end()) return it->second;
    }
    return std::nullopt;
}

std::optional<std::string> AccountStore::plan() const {
    if (quota_ && quota_->plan) return quota_->plan;
    return settings_.accountPlan();
}

void AccountStore::refreshQuota() {
    // Two quick refreshes take numbers 1 and 2; when answer 1 arrives the counter is already 2, so
    // it is dropped.
    const unsigned generation = ++quotaGeneration_;
    tasks_.run([this, generation]() -> std::function<void()> {
        // The keyring read may block, so it runs off the window thread too.
        const auto token = access_.readToken();
        if (!token || token->empty()) {
            return [this, generation] {
                if (generation != quotaGeneration_) return;
                quota_.reset();
            };
        }
        auto answer = api_.call<QuotaOverview>("/v1/quota", KestroAPIMethod::GET);
        return [this, generation, answer = std::move(answer)] {
            if (generation != quotaGeneration_) return;
            if (answer) {
                quota_ = answer.value();
            } else {
                // A failed request clears the old numbers, and plan() falls back to the cached
                // plan.
                quota_.reset();
            }
            changed();
        };
    });
}

void AccountStore::upgrade(const std::string& plan) {
    if (busy_) return;
    // With spark held, asking for pro compares 1 with 2 and goes on to checkout; with max held, 3
    // against 2 leads to manage(). This must come before setBusy(true), since manage() returns at
    // once when busy_ is set.
    if (planRank(this->plan()) >= planRank(plan)) {
        manage();
        return;
    }
    setBusy(true);
    tasks_.run([this, plan]() -> std::function<void()> {
        auto url = service_.checkoutURL(plan);
        return [this, url = url ? std::optional(url.value()) : std::nullopt] {
            openUrl_(openable(url, endpoint_.pricingURL()));
            setBusy(false);
        };
    });
}

void AccountStore::manage() {
    if (busy_) return;
    setBusy(true);
    tasks_.run([this]() -> std::function<void()> {
        auto portal = api_.call<BillingPortalResponse>("/v1/billing/portal", KestroAPIMethod::GET);
        // A failed call and an answer without an address both become nullopt, so either one opens
        // the billing page.
        return [this, url = portal ? portal->url : std::nullopt] {
            openUrl_(openable(url, endpoint_.billingURL()));
            setBusy(false);
        };
    });
}

std::string AccountStore::openable(const std::optional<std::string>& url, const std::string& fallback) {
    // The address comes from the server: a file:, custom-scheme or plain-http page
    // elsewhere is never handed to the desktop to open.
    if (url && parseUrl(*url) && carriesCredentialsSafely(*url)) return *url;
    return fallback;
}

void AccountStore::setBusy(bool busy) {
    busy_ = busy;
    changed();
}

void AccountStore::changed() {
    if (onChanged) onChanged();
}

}  // namespace kestro::overlay
