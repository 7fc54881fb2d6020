// What the preferences window shows, without a toolkit: the tabs and their heights,
// the plan section, the quality picker, the usage meter and the shortcut recorder.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "hotkeys.h"
#include "wire.h"

namespace kestro::overlay {

enum class PreferencesTab { general, write, read, paraphrase, grammar, vocab, about };

struct PreferencesTabInfo {
    PreferencesTab tab;
    const char* label;
    const char* icon;
};

inline constexpr std::array<PreferencesTabInfo, 7> kPreferencesTabs{{
    {PreferencesTab::general, "General", "preferences-system-symbolic"},
    {PreferencesTab::write, "Write", "document-edit-symbolic"},
    {PreferencesTab::read, "Read", "accessories-dictionary-symbolic"},
    {PreferencesTab::paraphrase, "Paraphrase", "view-refresh-symbolic"},
    {PreferencesTab::grammar, "Grammar", "tools-check-spelling-symbolic"},
    {PreferencesTab::vocab, "Vocab", "bookmark-new-symbolic"},
    {PreferencesTab::about, "About", "help-about-symbolic"},
}};

inline constexpr int kPreferencesWidth = 500;

// Content height of a tab; General grows when an account is shown.
int preferencesTabHeight(PreferencesTab tab, bool hasAccountEmail);

// The plan section of General.
struct PlanSection {
    std::string name;   // "Free", "Rurov", "Pro", "Max"
    std::string badge;  // the highest tier: "Fluent", "Smart", "Native"
    // "Manage" (the billing portal) for Pro and Max, else "Upgrade to Pro".
    std::string button;
    bool manages = false;
};
PlanSection planSection(const std::optional<std::string>& plan);

// The tier the quality picker shows as chosen: the stored one when the plan allows
// it, else the plan's highest.
std::string effectiveQualityTier(const std::optional<std::string>& plan, const std::string& storedTier);
// The plan a tap on a locked tier offers: "spark" for "smart", "pro" for "native".
std::optional<std::string> planForLockedTier(const std::string& tier);

// "<used> / <limit>", or "<used> · Unlimited".
std::string usageMeterText(const QuotaFeatureUsage& usage);
struct UsageBar {
    double fraction = 0;  // min(used, limit) / limit
    bool exhausted = false;
};
// Nothing without a limit of at least 1.
std::optional<UsageBar> usageBar(const QuotaFeatureUsage& usage);

// Records a shortcut for one slot. While it records, the global shortcuts are
// released, else the very combination being recorded would open the panel.
class HotkeyRecorder {
  public:
    HotkeyRecorder(PreferencesStore& store, HotKeyService& hotkeys, std::function<void()> reapply);

    void start(const HotkeySlot& slot);
    // A key pressed while recording. Escape alone cancels; a combination that a grab
    // would take from ordinary typing is refused and recording goes on. True when the
    // key ended the recording.
    bool key(std::uint32_t keysym, std::uint32_t modifiers);
    // Ends recording without a change (focus lost, window closed).
    void cancel();

    bool recording() const { return slot_.has_value(); }
    // Why the last key was refused, or empty.
    const std::string& refusal() const { return refusal_; }

  private:
    void stop();

    PreferencesStore& store_;
    HotKeyService& hotkeys_;
    std::function<void()> reapply_;
    std::optional<HotkeySlot> slot_;
    std::string refusal_;
};

}  // namespace kestro::overlay
