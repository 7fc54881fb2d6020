// Build step for the hosting files: writes the content security policy into the HTML
// shell and, when the deployment provides one, the wallet domain-association file.
import fs from "node:fs";
import path from "node:path";
import type { Plugin } from "vite";
import { buildCsp, originOf } from "./csp.ts";

/** The loopback server that an unconfigured build uses inside the desktop shell. */
const SHELL_DEFAULT_SERVER = "http://127.0.0.1:8787";

export function serverOriginsFor(env: Record<string, string | undefined>): string[] {
  const api = originOf(env.VITE_KESTRO_API_BASE);
  const identity = originOf(env.VITE_KESTRO_IDENTITY_BASE);
  // Without a configured API the build is a local one: in a browser it talks to the
  // origin that serves it ('self'); in the shell to the local server.
  const origins = [api ?? SHELL_DEFAULT_SERVER, identity].filter((o): o is string => o !== null);
  return [...new Set(origins)];
}

/** The marketing origins and the product's domains (https only), where key bundles are published. */
export function keyBundleOriginsFor(env: Record<string, string | undefined>): string[] {
  const marketing = [env.VITE_MARKETING_ORIGIN, env.VITE_KESTRO_MARKETING_URL ?? "https://kestro.ai", env.VITE_VELLUMO_MARKETING_URL ?? "https://vellumo.ai"]
    .map((url) => originOf(url))
    .filter((o): o is string => o !== null && o.startsWith("https://"));
  const domains = (env.VITE_PRODUCT_DOMAINS ?? "kestro.ai,vellumo.ai")
    .split(",")
    .map((d) => d.trim().toLowerCase())
    .filter((d) => /^[a-z0-9.-]+$/.test(d))
    .map((d) => `https://*.${d}`);
  return [...new Set([...marketing, ...domains])];
}

export function hostingFiles(env: Record<string, string | undefined>): Plugin {
  let outDir = "dist";
  return {
    name: "kestro-hosting-files",
    apply: "build",
    configResolved(config) {
      outDir = path.resolve(config.root, config.build.outDir);
    },
    transformIndexHtml: {
      order: "post",
      handler(html) {
        const csp = buildCsp({ serverOrigins: serverOriginsFor(env), keyBundleOrigins: keyBundleOriginsFor(env) });
        const configured = [originOf(env.VITE_KESTRO_API_BASE), originOf(env.VITE_KESTRO_IDENTITY_BASE)];
        const hints = [...new Set([...configured.filter((o): o is string => o !== null), "https://us.i.posthog.com"])]
          .map((origin) => `<link rel="preconnect" href="${origin}" crossorigin />`)
          .join("\n    ");
        return html
          .replace("<!--kestro:csp-->", `<meta http-equiv="Content-Security-Policy" content="${csp}" />`)
          .replace("<!--kestro:preconnect-->", hints);
      },
    },
    closeBundle() {
      const source = env.KESTRO_MERCHANT_DOMAIN_ASSOCIATION_FILE;
      if (!source) return;
      const target = path.join(outDir, ".well-known", "apple-developer-merchantid-domain-association");
      fs.mkdirSync(path.dirname(target), { recursive: true });
      fs.copyFileSync(source, target);
    },
  };
}
