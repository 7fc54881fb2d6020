// The quit hook of the desktop app: every open editor registers how to put its unsaved
// text somewhere safe, and `flushUnsavedText` runs them all. Kept free of the editor so
// that the app's start-up code can import it without the editor.
const flushers = new Set<() => Promise<boolean>>();

export function registerUnsavedTextFlusher(flusher: () => Promise<boolean>): () => void {
  flushers.add(flusher);
  return () => flushers.delete(flusher);
}

/**
 * Resolves once every open document's unsaved text is on the server or in the journal
 * on this device: true when all of it is, false when some could be put nowhere.
 */
export async function flushUnsavedText(): Promise<boolean> {
  const results = await Promise.all([...flushers].map((flush) => flush().catch(() => false)));
  return results.every(Boolean);
}
