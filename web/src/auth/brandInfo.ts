// The brand words of the sign-in pages.
export function appName(): string {
  return "Kestro";
}

export function marketingUrl(): string {
  const env = import.meta.env as Record<string, string | undefined>;
  return env.VITE_KESTRO_MARKETING_URL?.trim() || "https://kestro.ai";
}
