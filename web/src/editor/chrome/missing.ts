// What an entry whose target is not built yet says in its tooltip: the entry's own
// name and that it is not built yet, so the writer knows what is missing.
export function notBuilt(t: (key: string, params?: Record<string, string>) => string, control: string): string {
  return t("layout.not_built_control", { control });
}
