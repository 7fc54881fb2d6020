// The component tree above the router: the top error boundary and the providers that
// every page relies on.
import { StrictMode, useEffect } from "react";
import { QueryClientProvider } from "@tanstack/react-query";
import { RouterProvider } from "react-router";
import { AuthBootstrap } from "../core/session/AuthBootstrap.tsx";
import { InterfaceProviders } from "../core/ui/startInterface.tsx";
import { RuntimeConfigPoller } from "../core/flags/hooks.ts";
import { appQueryClient } from "./deps.ts";
import { features } from "./features.ts";
import { listenForDesktopDownloads } from "../core/desktop/downloadNotices.ts";
import { ErrorBoundary } from "./ErrorBoundary.tsx";
import type { createAppRouter } from "./routes.tsx";

export function AppRoot({ router }: { router: ReturnType<typeof createAppRouter> }) {
  useEffect(() => {
    // Any area may download a file; in the desktop app the writer hears where it went.
    const stops = [listenForDesktopDownloads(), ...features.flatMap((feature) => (feature.start ? [feature.start()] : []))];
    return () => stops.forEach((stop) => stop());
  }, []);
  return (
    <StrictMode>
      <ErrorBoundary scope="app-root">
        <InterfaceProviders>
          <QueryClientProvider client={appQueryClient}>
            <AuthBootstrap />
            <RuntimeConfigPoller />
            <RouterProvider router={router} />
          </QueryClientProvider>
        </InterfaceProviders>
      </ErrorBoundary>
    </StrictMode>
  );
}
