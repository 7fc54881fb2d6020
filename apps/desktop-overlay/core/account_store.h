// The signed-in user's quota for the tray and the preferences, and the way to the
// payment provider's checkout or the billing portal in the browser. The overlay shows
// plan and usage but never enforces them: the server does.
//
// Everything here runs on the window thread; the server calls run through the
// TaskRunner and report back on the window thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "api_client.h"
#include "desktop.h"
#include "endpoint.h"
#include "kestro_service.h"
#include "settings.h"
#include "token_store.h"

namespace kestro::overlay {

class AccountStore {
  public:
    using OpenUrl = std::function<void(const std::string&)>;

    AccountStore(KestroAPIClient& api, KestroService& service, TokenStore& access, Settings& settings,
                 KestroEndpoint endpoint, TaskRunner& tasks, OpenUrl openUrl);

    // Reloads the quota; a missing token clears it without a request.
    void refreshQuota();
    // Opens a checkout for `plan`. A plan already held (or a higher one) opens the
    // billing portal instead: a Max subscriber is never sent to a Pro checkout.
    void upgrade(const std::string& plan);
    // Opens the billing portal, or the billing page when there is none.
    void manage();

    const std::optional<QuotaOverview>& quota() const { return quota_; }
    // True from a click until its request has ended and the page was opened.
    bool busy() const { return busy_; }
    // The words to show: none while metering is suspended; "translate", else "rewrite".
    std::optional<QuotaFeatureUsage> primaryWordUsage() const;
    // The plan of the last quota answer, else the cached account plan.
    std::optional<std::string> plan() const;

    // Called on the window thread after the quota or `busy` changed.
    std::function<void()> onChanged;

  private:
    void setBusy(bool busy);
    void changed();
    // `url` when it may be opened (https, or http to this machine), else `fallback`.
    static std::string openable(const std::optional<std::string>& url, const std::string& fallback);

    KestroAPIClient& api_;
    KestroService& service_;
    TokenStore& access_;
    Settings& settings_;
    const KestroEndpoint endpoint_;
    TaskRunner& tasks_;
    OpenUrl openUrl_;

    std::optional<QuotaOverview> quota_;
    bool busy_ = false;
    // Answers of an older refresh that arrive after a newer one are dropped.
    unsigned quotaGeneration_ = 0;
};

// Ladder position of a plan: free (and anything unknown) 0, spark 1, pro 2, max 3.
int planRank(const std::optional<std::string>& plan);

}  // namespace kestro::overlay
