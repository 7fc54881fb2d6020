// Lazy page code with one recovery attempt: when a page's chunk fails to load (usually
// because a deploy replaced it), stale-build recovery may reload the tab once. A mark in
// session storage stops the next load from trying again, so a page that keeps failing
// reaches the route's error screen instead of reloading forever.
import type { ComponentType } from "react";
import { preloadableLazy } from "../core/ui/preloadableLazy.ts";
import { RELOAD_WAIT_MS, staleChunkRecovery, type StaleChunkRecovery } from "./staleChunkRecovery.ts";

const DYNAMIC_IMPORT = /import\(\s*["'`]([^"'`]+)["'`]\s*\)/;

export function lazyRetryKey(loader: () => unknown): { key: string; modulePath: string | undefined } {
  const text = loader.toString();
  const modulePath = text.match(DYNAMIC_IMPORT)?.[1];
  return { key: "lazy-retry:" + (modulePath ?? text.slice(0, 80)), modulePath };
}

function session(): Storage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

function mark(key: string, value: string | null): void {
  try {
    if (value === null) session()?.removeItem(key);
    else session()?.setItem(key, value);
  } catch {
    // Without storage the recovery's own reload guard still prevents loops.
  }
}

function marked(key: string): boolean {
  try {
    return session()?.getItem(key) === "1";
  } catch {
    return false;
  }
}

export async function loadWithRetry<M>(
  loader: () => Promise<M>,
  recovery: StaleChunkRecovery = staleChunkRecovery,
  wait: (ms: number) => Promise<void> = (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
): Promise<M> {
  const { key, modulePath } = lazyRetryKey(loader);
  try {
    const module = await loader();
    mark(key, null);
    return module;
  } catch (error) {
    if (marked(key)) throw error;
    mark(key, "1");
    const answer = await recovery.recoverFromLazyLoad(error, modulePath);
    if (answer === "reloading") {
      // The page normally goes away before this wait ends.
      await wait(RELOAD_WAIT_MS);
      throw error;
    }
    mark(key, null);
    throw error;
  }
}

/** A lazily loaded component; `pick` selects the export (the default export when omitted). */
export function lazyWithRetry<M, P extends object>(
  loader: () => Promise<M>,
  pick: (module: M) => ComponentType<P> = (module) => (module as { default: ComponentType<P> }).default,
) {
  // The key is computed from `loader` itself, whose text names the module.
  const Component = preloadableLazy<P>(
    async () => pick(await loadWithRetry(loader)),
    async () => pick(await loader()),
  );
  const fetchCode = Component.preload;
  /** Starts loading the code ahead of time; failures are left to the real load. */
  const preload = (): void => {
    fetchCode().catch(() => {});
  };
  return Object.assign(Component, { preload });
}
