/*
 * Turns plan, quota and tab values into what the preferences window shows, and records new
 * shortcuts. The free functions only map input to output, whereas HotkeyRecorder keeps state:
 * start suspends the registered shortcuts, key stores or refuses a combination, and stop brings
 * them back through reapply_.
 */
#include "preferences_model.h"

#include <algorithm>

#include "settings.h"

namespace kestro::overlay {

int preferencesTabHeight(PreferencesTab tab, bool hasAccountEmail) {
    switch (tab) {
        case PreferencesTab::general:
            return hasAccountEmail ? 640 : 410;
        case PreferencesTab::write:
            return 345;
        case PreferencesTab::read:
            return 300;
        case PreferencesTab::paraphrase:
            return 320;
        case PreferencesTab::grammar:
            return 300;
        case PreferencesTab::vocab:
            return 350;
        case PreferencesTab::about:
            return 560;
    }
    return 410;
}

PlanSection planSection(const std::optional<std::string>& plan) {
    // A missing plan equals neither name, so it gets the upgrade button.
    const bool manages = plan == "pro" || plan == "max";
    return {PlanInfo::planName(plan), PlanInfo::tierLabel(PlanInfo::highestTier(plan)),
            manages ? "Manage" : "Upgrade to Pro", manages};
}

std::string effectiveQualityTier(const std::optional<std::string>& plan, const std::string& storedTier) {
    // A stored tier the plan does not allow is passed over for the last allowed one.
    if (!storedTier.empty() && PlanInfo::allowsTier(plan, storedTier)) return storedTier;
    const auto allowed = PlanInfo::allowedTiers(plan);
    return allowed.empty() ? "fluent" : allowed.back();
}

std::optional<std::string> planForLockedTier(const std::string& tier) {
    if (tier == "native") return "pro";
    if (tier == "smart") return "spark";
    return std::nullopt;
}

std::string usageMeterText(const QuotaFeatureUsage& usage) {
    if (usage.limit) return std::to_string(usage.used) + " / " + std::to_string(*usage.limit);
    return std::to_string(usage.used) + " · Unlimited";
}

std::optional<UsageBar> usageBar(const QuotaFeatureUsage& usage) {
    // A limit below 1 yields no bar, which also keeps the division below from hitting zero.
    if (!usage.limit || *usage.limit < 1) return std::nullopt;
    const auto limit = *usage.limit;
    // With 15 used of 10, the clamp gives a fraction of 1.0, and the unclamped count marks the
    // limit as reached.
    const auto used = std::clamp<std::int64_t>(usage.used, 0, limit);
    return UsageBar{static_cast<double>(used) / static_cast<double>(limit), usage.used >= limit};
}

HotkeyRecorder::HotkeyRecorder(PreferencesStore& store, HotKeyService& hotkeys, std::function<void()> reapply)
    : store_(store), hotkeys_(hotkeys), reapply_(std::move(reapply)) {}

void HotkeyRecorder::start(const HotkeySlot& slot) {
    // Registered shortcuts would fire instead of being recorded. Changing slots while recording
    // need not suspend them twice.
    if (!recording()) hotkeys_.unregisterAll();
    slot_ = slot;
    refusal_.clear();
}

bool HotkeyRecorder::key(std::uint32_t keysym, std::uint32_t modifiers) {
    if (!recording()) return false;
    // Masked first, so Escape with only unrelated modifier bits still cancels.
    modifiers &= CarbonModifiers::all;
    if (keysym == keysym::escape && modifiers == 0) {
        cancel();
        return true;
    }
    const HotkeyBinding binding{keysym, modifiers};
    // Recording goes on after a refusal, so another combination can be tried.
    if (!binding.safeToGrab()) {
        refusal_ = "Add Ctrl, Alt or Super (or use a function key).";
        return false;
    }
    // Stored before stop(), which clears slot_ and has the shortcuts registered again.
    setHotkey(store_, binding, *slot_);
    stop();
    return true;
}

void HotkeyRecorder::cancel() {
    if (recording()) stop();
}

void HotkeyRecorder::stop() {
    slot_.reset();
    refusal_.clear();
    if (reapply_) reapply_();
}

}  // namespace kestro::overlay
