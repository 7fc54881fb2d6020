// The server bumps the cookie "kestro_module_cfg_rev" when an operator changes module
// flags; open tabs watch it so the change shows without waiting for the next poll.
// One timer serves every watcher of the page.

export const CONFIG_REVISION_COOKIE = "kestro_module_cfg_rev";
export const CONFIG_REVISION_CHECK_MS = 600;

export function readConfigRevision(cookie: string = document.cookie): string | null {
  for (const part of cookie.split(";")) {
    const eq = part.indexOf("=");
    if (eq < 0 || part.slice(0, eq).trim() !== CONFIG_REVISION_COOKIE) continue;
    const raw = part.slice(eq + 1).trim();
    try {
      return decodeURIComponent(raw);
    } catch {
      return raw;
    }
  }
  return null;
}

const listeners = new Set<() => void>();
let timer: ReturnType<typeof setInterval> | null = null;
let seen: string | null = null;

function check(): void {
  const now = readConfigRevision();
  if (now === seen) return;
  seen = now;
  for (const listener of [...listeners]) listener();
}

/** Calls `onChange` whenever the revision cookie differs from the value last seen. */
export function watchConfigRevision(onChange: () => void): () => void {
  if (listeners.size === 0) {
    seen = readConfigRevision();
    timer = setInterval(check, CONFIG_REVISION_CHECK_MS);
  }
  listeners.add(onChange);
  return () => {
    listeners.delete(onChange);
    if (listeners.size === 0 && timer !== null) {
      clearInterval(timer);
      timer = null;
    }
  };
}
