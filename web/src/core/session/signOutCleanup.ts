// Other areas register what they must forget when the user signs out (for example the
// assistant's unsent draft). The auth store runs every cleanup on sign-out.
const cleanups = new Set<() => void>();

export function registerSignOutCleanup(cleanup: () => void): () => void {
  cleanups.add(cleanup);
  return () => cleanups.delete(cleanup);
}

export function runSignOutCleanups(): void {
  for (const cleanup of cleanups) {
    try {
      cleanup();
    } catch (error) {
      console.warn("[auth] sign-out cleanup failed", error);
    }
  }
}
