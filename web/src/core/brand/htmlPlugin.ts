// Build step: writes the brand-host map into the HTML shell's meta element
// "kestro-brand-hosts", where the blocking theme boot script reads it.
import type { Plugin } from "vite";
import { brandHostMap } from "./hostMap.ts";

const MARKER = "__KESTRO_BRAND_HOSTS__";

function escapeAttribute(value: string): string {
  return value.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

export function brandHostsHtml(env: Record<string, string | undefined>): Plugin {
  let devOverride = false;
  return {
    name: "kestro-brand-hosts",
    configResolved(config) {
      devOverride = config.command === "serve";
    },
    transformIndexHtml: {
      order: "pre",
      handler(html) {
        return html.replace(MARKER, escapeAttribute(JSON.stringify(brandHostMap(env, devOverride))));
      },
    },
  };
}
