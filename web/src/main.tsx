// Start-up of the front end, in a fixed order, before anything renders.
import { createRoot } from "react-dom/client";
import { AppRoot } from "./app/AppRoot.tsx";
import { installFocusGuard } from "./app/bootstrap/focusGuard.ts";
import { prefetchBeforeRender } from "./app/bootstrap/prefetch.ts";
import { installTranslationGuard } from "./app/bootstrap/translationGuard.ts";
import { reportToErrorService } from "./app/deps.ts";
import { captureReturnTo } from "./app/guards/postOnboardingReturn.ts";
import { createAppRouter } from "./app/routes.tsx";

// Capture steps that read the address at load.
captureReturnTo(window.location.search);

installFocusGuard();
installTranslationGuard((message, tags) => reportToErrorService(new Error(message), { level: "info", tags }));

const rootElement = document.getElementById("root");
if (!rootElement) throw new Error("Root element #root not found");

prefetchBeforeRender();
const router = createAppRouter();
createRoot(rootElement).render(<AppRoot router={router} />);
