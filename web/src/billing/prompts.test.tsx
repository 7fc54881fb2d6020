import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { QueryClientProvider } from "@tanstack/react-query";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.setConfig({ testTimeout: 30_000 });

const api = vi.hoisted(() => ({
  fetchQuotaOverview: vi.fn(),
  fetchWordPackOffer: vi.fn(),
  fetchDeadlinePasses: vi.fn(),
  fetchTrialAvailability: vi.fn(),
  submitTrialAnswer: vi.fn(),
  postOfferView: vi.fn(),
}));
vi.mock("./billingApi.ts", () => api);
const track = vi.hoisted(() => vi.fn());
vi.mock("../core/analytics/analytics.ts", async (original) => ({
  ...(await original<typeof import("../core/analytics/analytics.ts")>()),
  trackEvent: track,
}));

const { queryClient } = await import("../core/api/queryClient.ts");
const { queryKeys } = await import("../core/api/queryKeys.ts");
const { authStore } = await import("../core/session/authStore.ts");
const { runtimeConfigStore } = await import("../core/flags/runtimeConfig.ts");
const { toastStore } = await import("../core/ui/toastStore.ts");
const { blockingOverlayStore } = await import("../ui/blockingOverlays.ts");
const { mayPlaceCaret } = await import("../editor/core/useDocumentEditor.ts");
const { parseQuotaOverview } = await import("./quota.ts");
const { resetQuotaIdleGate } = await import("./useQuota.ts");
const { forgetReportedOfferViews } = await import("./offerView.ts");
const { openUpgradeModal, closeUpgradeModal, upgradeModalStore } = await import("./upgradeStore.ts");
const { trialOfferStore } = await import("./trialOfferStore.ts");
const { TrialBanner } = await import("./TrialBanner.tsx");
const { BillingMounts } = await import("./BillingMounts.tsx");
const { UpgradeModal } = await import("./UpgradeModal.tsx");
import type { UserProfile } from "../core/session/userProfile.ts";

function signIn(over: Partial<UserProfile> = {}) {
  const user: UserProfile = {
    id: "u-1",
    email: "writer@kestro.test",
    name: null,
    emailVerified: true,
    createdAt: "2026-01-15T09:00:00.000Z",
    betaStatus: "active",
    plan: "free",
    subscription: null,
    accessSource: null,
    tierBoost: null,
    tierBoostUntil: null,
    trialEndsAt: null,
    onboardingCompleted: true,
    nativeLanguage: null,
    targetLanguage: null,
    occupation: null,
    isTestAccount: true,
    legacySignupYear: null,
    authorshipConsentAt: null,
    wordCreditsBalance: 0,
    ...over,
  };
  act(() => authStore.setState({ user, accessToken: "token", isAuthenticated: true }));
  return user;
}

const demoQuota = parseQuotaOverview({
  resetAt: "2026-07-01T00:00:00Z",
  features: {
    grammar: { used: 5000, limit: 5000, unit: "words" },
    translate: { used: 2550, limit: 3000, unit: "words" },
  },
});

function CheckoutTarget() {
  const location = useLocation();
  return <p data-testid="checkout-target">{location.pathname + location.search}</p>;
}

function renderAt(path: string, node: React.ReactNode) {
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter initialEntries={[path]}>{node}</MemoryRouter>
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  queryClient.clear();
  resetQuotaIdleGate(true);
  forgetReportedOfferViews();
  track.mockReset();
  for (const fn of Object.values(api)) fn.mockReset();
  api.fetchQuotaOverview.mockResolvedValue(demoQuota);
  api.fetchWordPackOffer.mockResolvedValue({
    enabled: true,
    ttlDays: 90,
    packs: [
      { id: "words_10k", words: 10_000, priceUsd: 5, available: true },
      { id: "words_40k", words: 40_000, priceUsd: 15, available: false },
    ],
  });
  api.fetchDeadlinePasses.mockResolvedValue([]);
  api.fetchTrialAvailability.mockResolvedValue(true);
  api.postOfferView.mockResolvedValue(undefined);
  runtimeConfigStore.getState().setConfig({ checkoutEnabled: false, trialEnabled: false });
  act(() => toastStore.setState({ notifications: [] }));
});

afterEach(() => {
  cleanup();
  closeUpgradeModal();
  act(() => trialOfferStore.setState({ isOpen: false }));
  blockingOverlayStore.setState({ openCount: 0 });
  vi.useRealTimers();
});

describe("the upgrade modal", () => {
  it("reports each offer once per page load however often it opens, and every way out frees the caret", () => {
    signIn();
    for (let i = 0; i < 3; i++) {
      openUpgradeModal("quota_exceeded", { feature: "grammar" });
      expect(mayPlaceCaret()).toBe(false);
      closeUpgradeModal();
      expect(mayPlaceCaret()).toBe(true);
    }
    openUpgradeModal("quota_exceeded", { feature: "research.deep" });
    openUpgradeModal("quota_exceeded", { feature: "research.deep" });
    closeUpgradeModal();
    expect(api.postOfferView.mock.calls).toEqual([
      [{ surface: "upgrade_modal", context: "quota_exceeded", feature: "grammar" }],
      [{ surface: "upgrade_modal", context: "quota_exceeded", feature: "research.deep" }],
    ]);
    expect(track).toHaveBeenCalledWith("upgrade.modal_shown", { context: "quota_exceeded", feature: "grammar" });
    expect(blockingOverlayStore.getState().openCount).toBe(0);

    openUpgradeModal("general");
    act(() => authStore.getState().logout());
    expect(upgradeModalStore.getState().isOpen).toBe(false);
    expect(blockingOverlayStore.getState().openCount).toBe(0);
  });

  it("is a word-pack wall for grammar with purchases disabled and saying why; Escape closes it", async () => {
    signIn();
    renderAt("/documents", <UpgradeModal />);
    act(() => openUpgradeModal("quota_exceeded", { feature: "grammar" }));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("You've reached your limit")).toBeTruthy();
    expect(within(dialog).getByText("Upgrade to Rurov to continue without interruptions.")).toBeTruthy();
    const packs = await within(dialog).findAllByRole("listitem");
    expect(packs.map((p) => p.querySelector(".kb-pack__words")?.textContent)).toEqual(["10,000 words", "40,000 words"]);
    const buttons = within(dialog).getAllByRole("button", { name: "Checkout unavailable" });
    expect(buttons.map((b) => (b as HTMLButtonElement).disabled)).toEqual([true, true]);
    expect(within(dialog).getByRole("note").textContent).toContain("Checkout is not open yet");
    fireEvent.keyDown(dialog, { key: "Escape" });
    expect(upgradeModalStore.getState().isOpen).toBe(false);
    expect(mayPlaceCaret()).toBe(true);
  });

  it("offers the next plan for deep research with checkout on, and its buttons lead to that checkout", async () => {
    signIn();
    runtimeConfigStore.getState().setConfig({ checkoutEnabled: true });
    renderAt("/documents", (
      <>
        <UpgradeModal />
        <Routes>
          <Route path="/checkout" element={<CheckoutTarget />} />
          <Route path="*" element={null} />
        </Routes>
      </>
    ));
    act(() => openUpgradeModal("quota_exceeded", { feature: "research.deep" }));
    const dialog = await screen.findByRole("dialog");
    expect(dialog.dataset.view).toBe("plan");
    expect(within(dialog).getByRole("region", { name: "Rurov" }).textContent).toContain("$19");
    const upgrade = within(dialog).getByRole("button", { name: "Upgrade to Rurov — $19/mo" }) as HTMLButtonElement;
    expect(upgrade.disabled).toBe(false);
    expect(within(dialog).queryByRole("note")).toBeNull();
    expect(await within(dialog).findByText(/Just finishing one paper\? 10,000 words for \$5/)).toBeTruthy();
    fireEvent.click(within(dialog).getByRole("button", { name: "Buy $5" }));
    expect(upgradeModalStore.getState().isOpen).toBe(false);
    expect((await screen.findByTestId("checkout-target")).textContent).toBe("/checkout?pack=words_10k&source=upgrade_modal");
  });
});

describe("the trial banner", () => {
  it("shows a trial ending at 00:30 tomorrow, seen at 23:00, as ending tomorrow in urgent style", () => {
    vi.useFakeTimers({ toFake: ["Date", "setInterval", "clearInterval", "setTimeout", "clearTimeout"] });
    vi.setSystemTime(new Date(2026, 5, 10, 23, 0));
    signIn({ plan: "spark", trialEndsAt: new Date(2026, 5, 11, 0, 30).toISOString() });
    renderAt("/documents", <TrialBanner />);
    const banner = screen.getByRole("alert");
    expect(banner.dataset.mode).toBe("urgent");
    expect(banner.textContent).toContain("Rurov trial ends tomorrow");
    expect(banner.textContent).toContain("Checkout is not open yet");
  });

  it("stays away six hours after a dismissal, and comes back at once for a new end time", () => {
    vi.useFakeTimers({ toFake: ["Date", "setInterval", "clearInterval", "setTimeout", "clearTimeout"] });
    vi.setSystemTime(new Date(2026, 5, 10, 9, 0));
    const user = signIn({ plan: "spark", trialEndsAt: new Date(2026, 5, 15, 9, 0).toISOString() });
    renderAt("/documents", <TrialBanner />);
    expect(screen.getByRole("status").textContent).toContain("Rurov trial · 5 days remaining");
    fireEvent.click(screen.getByRole("button", { name: "Dismiss for now" }));
    expect(screen.queryByRole("status")).toBeNull();
    act(() => vi.advanceTimersByTime(6 * 3_600_000 - 60_000));
    expect(screen.queryByRole("status")).toBeNull();
    act(() => vi.advanceTimersByTime(120_000));
    expect(screen.getByRole("status")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Dismiss for now" }));
    expect(screen.queryByRole("status")).toBeNull();
    act(() => authStore.setState({ user: { ...user, trialEndsAt: new Date(2026, 5, 22, 9, 0).toISOString() } }));
    expect(screen.getByRole("status").textContent).toContain("Rurov trial · 12 days remaining");
  });
});

describe("the tier-boost reminder", () => {
  function toasts() {
    return toastStore.getState().notifications.map((n) => ({ title: n.title, message: n.message, durationMs: n.durationMs }));
  }

  it("warns once per session 30 hours ahead for 10 s, and loudly for 20 s within the last day", async () => {
    vi.useFakeTimers({ toFake: ["Date", "setInterval", "clearInterval"] });
    const now = new Date(2026, 5, 10, 9, 0);
    vi.setSystemTime(now);
    signIn({ tierBoost: "native", tierBoostUntil: new Date(now.getTime() + 30 * 3_600_000).toISOString() });
    const first = renderAt("/documents", <BillingMounts />);
    await vi.waitFor(() => expect(toasts()).toHaveLength(1));
    expect(toasts()[0]).toEqual({
      title: "Native boost expiring",
      message: "Ends in 2 days. Upgrade to keep Native-tier AI without interruption.",
      durationMs: 10_000,
    });
    first.unmount();
    renderAt("/documents", <BillingMounts />);
    act(() => vi.advanceTimersByTime(120_000));
    expect(toasts()).toHaveLength(1);
    cleanup();

    act(() => toastStore.setState({ notifications: [] }));
    signIn({ tierBoost: "native", tierBoostUntil: new Date(now.getTime() + 5 * 3_600_000).toISOString() });
    renderAt("/documents", <BillingMounts />);
    await vi.waitFor(() => expect(toasts()).toHaveLength(1));
    expect(toasts()[0]).toEqual({
      title: "Your Native boost ends in 5 hours",
      message: "After it ends you fall back to your base plan. Upgrade now to keep Native-tier AI.",
      durationMs: 20_000,
    });
  });
});

describe("the free-week offer", () => {
  async function settle() {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(50);
    });
  }

  it("shows after 8 s without input for a free writer near a limit, and never on the billing page", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    runtimeConfigStore.getState().setConfig({ trialEnabled: true });
    signIn();
    queryClient.setQueryData(queryKeys.user.quota, demoQuota);

    const billing = renderAt("/billing", <BillingMounts />);
    await settle();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(30_000);
    });
    expect(trialOfferStore.getState().isOpen).toBe(false);
    billing.unmount();

    renderAt("/documents", <BillingMounts />);
    await settle();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(7_000);
    });
    fireEvent.keyDown(window, { key: "a" });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(7_000);
    });
    expect(trialOfferStore.getState().isOpen).toBe(false);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1_100);
    });
    expect(trialOfferStore.getState()).toMatchObject({ isOpen: true, trigger: "limit" });
    expect(track).toHaveBeenCalledWith("trial_answer.shown", { trigger: "limit" });
    vi.useRealTimers();

    const dialog = await screen.findByRole("dialog");
    const submit = within(dialog).getByRole("button", { name: "Get my free week" }) as HTMLButtonElement;
    fireEvent.change(within(dialog).getByRole("textbox"), { target: { value: "жжжжжжжжжжжж" } });
    expect(submit.disabled).toBe(true);
    fireEvent.change(within(dialog).getByRole("textbox"), { target: { value: "  Хочу лучший перевод  " } });
    expect(submit.disabled).toBe(false);
  });
});
