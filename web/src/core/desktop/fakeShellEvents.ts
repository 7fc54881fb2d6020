// For tests: a desktop shell whose commands all answer null and whose events the test
// sends itself. Remove it with `delete window.__KESTRO_NATIVE__`.
export function fakeShellEvents(): (event: string, payload: unknown) => void {
  const listeners = new Map<string, (payload: unknown) => unknown>();
  window.__KESTRO_NATIVE__ = {
    invoke: async () => null,
    listen: (event, handler) => {
      listeners.set(event, handler);
      return () => listeners.delete(event);
    },
  };
  return (event, payload) => void listeners.get(event)?.(payload);
}
