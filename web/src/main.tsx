// Start-up of the front end, in a fixed order, before anything renders.
import { createRoot } from "react-dom/client";
import { AppRoot } from "./app/AppRoot.tsx";
import { installFocusGuard } from "./app/bootstrap/focusGuard.ts";
import { prefetchBeforeRender } from "./app/bootstrap/prefetch.ts";
import { installTranslationGuard } from "./app/bootstrap/translationGuard.ts";
import { captureReturnTo } from "./core/session/postOnboardingReturn.ts";
import { captureToolHandoff } from "./onboarding/index.ts";
import { features } from "./app/features.ts";
import { createAppRouter } from "./app/routes.tsx";
import { closeUpgradeModal } from "./billing/index.ts";
import { registerApiPathRules } from "./core/api/pathRules.ts";
import { captureMessage, initSentry, setSentryUser } from "./core/analytics/errorReporting.ts";
import { installDesktopNavigation, isDesktop } from "./core/desktop/nativeBridge.ts";
import { authStore } from "./core/session/authStore.ts";
import { startInterface } from "./core/ui/startInterface.tsx";
import { interfaceStore } from "./core/ui/interfaceStore.ts";

// 0. The desktop writer benchmark's own build only; compiled out of every other build.
if (__KESTRO_BENCH_PROBE__) void import("./app/bench/writerBenchProbe.ts");

// 1. Error reporting.
initSentry();

// 1a. What the areas say about their server paths, before any call.
registerApiPathRules(features.flatMap((feature) => (feature.api ? [feature.api] : [])));

// 2. Brand of this host, handed to the catalogues; the interface language starts loading.
const interfaceReady = startInterface();

// 3. Capture steps that read the address at load: a marketing tool's hand-off, then a return path.
captureToolHandoff();
captureReturnTo(window.location.search);

// 6. Focus never stays inside content hidden from assistive technology.
installFocusGuard();

// 7. Browser page translation must not crash the interface.
installTranslationGuard((message, tags) => captureMessage(message, { level: "info", tags }));

// 8. Error reports name the signed-in user (id only; the plan as a tag).
function reportUser(): void {
  const user = authStore.getState().user;
  setSentryUser(user ? { id: user.id, plan: user.plan } : null);
}
reportUser();
authStore.subscribe((state, previous) => {
  const a = state.user;
  const b = previous.user;
  if (a?.id !== b?.id || a?.plan !== b?.plan || a?.tierBoost !== b?.tierBoost) reportUser();
});

// 9. The document's language follows the interface language.
document.documentElement.lang = interfaceStore.getState().locale;
interfaceStore.subscribe((state, previous) => {
  if (state.locale !== previous.locale) document.documentElement.lang = state.locale;
});

// 10. The mount point.
const rootElement = document.getElementById("root");
if (!rootElement) throw new Error("Root element #root not found");

prefetchBeforeRender();
const router = createAppRouter();

// 11. In the desktop shell, in-app links and shell navigation requests go through the router.
if (isDesktop()) {
  installDesktopNavigation((path) => {
    closeUpgradeModal();
    void router.navigate(path);
  });
}

// 12. Render once the interface language is loaded.
void interfaceReady.then(() => {
  createRoot(rootElement).render(<AppRoot router={router} />);
});
