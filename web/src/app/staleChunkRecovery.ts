// Recovery from a stale build: a tab that still runs an older build asks for a code
// chunk that the server no longer has. We probe the asset URLs involved (and what they
// import) to tell "the server has moved on" from "the network is down", and reload the
// page at most once a minute per tab.

export const RECOVERY_MARK_KEY = "kestro:chunk-recovery-at";
export const RELOAD_WINDOW_MS = 60_000;
export const PROBE_TIMEOUT_MS = 10_000;
export const RELOAD_WAIT_MS = 10_000;
const MAX_PRELOAD_LINKS = 32;
const MAX_PROBED_URLS = 600;
const MESSAGE_SCAN_CHARS = 2_048;

export type ProbeOutcome = "cached" | "ok" | "stale" | "unreachable";
export type RecoveryAnswer = "reloading" | "refused" | "unreachable";

const CHUNK_ERROR_PATTERNS = [
  /failed to fetch dynamically imported module/i,
  /error loading dynamically imported module/i,
  /importing a module script failed/i,
  /cross-origin script load denied by cross-origin resource sharing policy/i,
  /unable to preload css for/i,
  /loading (?:css )?chunk \S+ failed/i,
];

function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  if (error && typeof error === "object" && typeof (error as { message?: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  return "";
}

export function isChunkError(error: unknown): boolean {
  if (!error || (typeof error !== "object" && typeof error !== "string")) return false;
  if (typeof error === "object" && (error as { name?: unknown }).name === "ChunkLoadError") return true;
  const message = errorMessage(error);
  return CHUNK_ERROR_PATTERNS.some((pattern) => pattern.test(message));
}

/** The URL as an asset of this origin ("/assets/..."), fragment removed; otherwise null. */
export function assetUrl(raw: string, base: string): string | null {
  let url: URL;
  try {
    url = new URL(raw, base);
  } catch {
    return null;
  }
  if (url.origin !== new URL(base).origin || !url.pathname.startsWith("/assets/")) return null;
  url.hash = "";
  return url.href;
}

/** The first http(s) URL or "/assets/..." path in the start of a message. */
export function urlInMessage(message: string): string | null {
  const match = message.slice(0, MESSAGE_SCAN_CHARS).match(/https?:\/\/[^\s"'<>()]+|\/assets\/[^\s"'<>()]+/);
  return match ? match[0].replace(/[.,;:]+$/, "") : null;
}

function hintUrl(hint: string | undefined, origin: string): string | null {
  if (!hint || !/\.(?:m?js|css)$/.test(hint)) return null;
  return assetUrl(hint, origin + "/assets/");
}

const IMPORT_PATTERN = /(?:\bfrom|\bimport)\s*["'](\.\/[^"']+\.js)["']/g;

function isScriptType(type: string): boolean {
  return /javascript|ecmascript/i.test(type);
}

function isValidAsset(response: Response): boolean {
  const type = response.headers.get("content-type") ?? "";
  return response.ok && (isScriptType(type) || type.toLowerCase().startsWith("text/css"));
}

export interface RecoveryEnv {
  fetch(input: string, init: RequestInit): Promise<Response>;
  reload(): void;
  now(): number;
  isOnline(): boolean;
  /** Session storage, or null when it is not available. */
  storage(): Pick<Storage, "getItem" | "setItem"> | null;
  /** This page load is itself a reload made less than `withinMs` ago. */
  isRecentReload(withinMs: number): boolean;
  /** URLs of the page's preload links, in document order. */
  preloadLinks(): string[];
  origin(): string;
  setTimeout(callback: () => void, ms: number): unknown;
}

interface Check {
  map: Map<string, Promise<ProbeOutcome>>;
}

export interface StaleChunkRecovery {
  isChunkError(error: unknown): boolean;
  recoverFromRouter(error: unknown, hint?: string): Promise<RecoveryAnswer>;
  recoverFromLazyLoad(error: unknown, hint?: string): Promise<RecoveryAnswer>;
  manualReload(error: unknown, hint?: string): Promise<void>;
}

export function createStaleChunkRecovery(env: RecoveryEnv): StaleChunkRecovery {
  let lastReloadAt = 0;
  let running: { check: Check; answer: Promise<RecoveryAnswer> } | null = null;

  function storedMark(): number {
    try {
      const value = Number(env.storage()?.getItem(RECOVERY_MARK_KEY));
      return Number.isFinite(value) ? value : 0;
    } catch {
      return 0;
    }
  }

  function reloadedRecently(now: number): boolean {
    return now - lastReloadAt < RELOAD_WINDOW_MS || now - storedMark() < RELOAD_WINDOW_MS;
  }

  /** Records the reload and says whether it may happen. */
  function takeReloadSlot(): boolean {
    const now = env.now();
    if (reloadedRecently(now)) return false;
    let stored = false;
    try {
      const storage = env.storage();
      if (storage) {
        storage.setItem(RECOVERY_MARK_KEY, String(now));
        stored = true;
      }
    } catch {
      stored = false;
    }
    // Without a stored mark a reload loop could only be broken by the page's own age.
    if (!stored && env.isRecentReload(RELOAD_WINDOW_MS)) return false;
    lastReloadAt = now;
    return true;
  }

  function withTimeout(url: string, init: RequestInit): Promise<Response> {
    const controller = new AbortController();
    const timer = env.setTimeout(() => controller.abort(), PROBE_TIMEOUT_MS);
    return env.fetch(url, { ...init, signal: controller.signal }).finally(() => clearTimeout(timer as number));
  }

  async function followImports(check: Check, url: string, response: Response): Promise<void> {
    if (!isScriptType(response.headers.get("content-type") ?? "")) return;
    let text: string;
    try {
      text = await response.text();
    } catch {
      return;
    }
    for (const match of text.matchAll(IMPORT_PATTERN)) {
      const imported = assetUrl(match[1]!, url);
      if (imported) add(check, imported, { probe: true, follow: true });
    }
  }

  async function checkUrl(check: Check, url: string, probe: boolean, follow: boolean): Promise<ProbeOutcome> {
    if (probe) {
      try {
        const cached = await withTimeout(url, { cache: "only-if-cached", mode: "same-origin", credentials: "same-origin" });
        if (isValidAsset(cached)) {
          if (follow) await followImports(check, url, cached);
          return "cached";
        }
      } catch {
        // Not in the cache: ask the server.
      }
    }
    try {
      const response = await withTimeout(url, { cache: "no-store", redirect: "manual", credentials: "same-origin" });
      if (response.type === "opaqueredirect" || (response.status >= 300 && response.status < 400)) return "stale";
      if (!isValidAsset(response)) return "stale";
      if (follow) await followImports(check, url, response);
      return "ok";
    } catch {
      return "unreachable";
    }
  }

  function add(check: Check, url: string, how: { probe: boolean; follow: boolean }): void {
    if (check.map.has(url) || check.map.size >= MAX_PROBED_URLS) return;
    check.map.set(url, checkUrl(check, url, how.probe, how.follow));
  }

  function addErrorTargets(check: Check, error: unknown, hint: string | undefined, withPreloads: boolean): void {
    if (!isChunkError(error)) return;
    const origin = env.origin();
    const fromMessage = urlInMessage(errorMessage(error));
    const messageUrl = fromMessage ? assetUrl(fromMessage, origin + "/") : null;
    if (messageUrl) add(check, messageUrl, { probe: false, follow: true });
    const hinted = hintUrl(hint, origin);
    if (hinted) add(check, hinted, { probe: false, follow: true });
    if (!withPreloads) return;
    const preloads = env
      .preloadLinks()
      .map((href) => assetUrl(href, origin + "/"))
      .filter((href): href is string => href !== null)
      .reverse()
      .slice(0, MAX_PRELOAD_LINKS);
    for (const href of preloads) add(check, href, { probe: true, follow: false });
  }

  async function outcomes(check: Check): Promise<ProbeOutcome[]> {
    for (;;) {
      const size = check.map.size;
      const all = await Promise.all(check.map.values());
      if (check.map.size === size) return all;
    }
  }

  function decide(results: ProbeOutcome[]): boolean {
    if (!env.isOnline()) return false;
    if (results.some((r) => r === "ok" || r === "stale")) return true;
    return !results.includes("unreachable");
  }

  function recover(error: unknown, hint: string | undefined): Promise<RecoveryAnswer> {
    if (reloadedRecently(env.now())) return Promise.resolve("refused");
    if (running) {
      addErrorTargets(running.check, error, hint, false);
      return running.answer;
    }
    const check: Check = { map: new Map() };
    addErrorTargets(check, error, hint, true);
    const answer = (async (): Promise<RecoveryAnswer> => {
      const results = await outcomes(check);
      if (!decide(results)) return "unreachable";
      if (!takeReloadSlot()) return "refused";
      env.reload();
      return "reloading";
    })();
    const current = { check, answer };
    running = current;
    void answer.then((result) => {
      const clear = () => {
        if (running === current) running = null;
      };
      if (result === "reloading") env.setTimeout(clear, RELOAD_WAIT_MS);
      else clear();
    });
    return answer;
  }

  return {
    isChunkError,
    recoverFromRouter(error, hint) {
      return isChunkError(error) ? recover(error, hint) : Promise.resolve("refused");
    },
    recoverFromLazyLoad(error, hint) {
      return recover(error, hint);
    },
    async manualReload(error, hint) {
      const check: Check = { map: new Map() };
      addErrorTargets(check, error, hint, false);
      await outcomes(check);
      lastReloadAt = env.now();
      try {
        env.storage()?.setItem(RECOVERY_MARK_KEY, String(lastReloadAt));
      } catch {
        // The in-memory mark still guards this tab.
      }
      env.reload();
    },
  };
}

function browserEnv(): RecoveryEnv {
  return {
    fetch: (input, init) => fetch(input, init),
    reload: () => window.location.reload(),
    now: () => Date.now(),
    isOnline: () => navigator.onLine !== false,
    storage: () => {
      try {
        return window.sessionStorage;
      } catch {
        return null;
      }
    },
    isRecentReload: (withinMs) => {
      const entry = performance.getEntriesByType?.("navigation")[0] as PerformanceNavigationTiming | undefined;
      return entry?.type === "reload" && Date.now() - performance.timeOrigin < withinMs;
    },
    preloadLinks: () =>
      Array.from(
        document.querySelectorAll<HTMLLinkElement>('link[rel="modulepreload"], link[rel="preload"][as="script"]'),
        (link) => link.href,
      ),
    origin: () => window.location.origin,
    setTimeout: (callback, ms) => window.setTimeout(callback, ms),
  };
}

export const staleChunkRecovery: StaleChunkRecovery = createStaleChunkRecovery(
  typeof window === "undefined" ? (null as unknown as RecoveryEnv) : browserEnv(),
);
