import { describe, expect, it } from "vitest";
import { buildCsp, originOf } from "./csp.ts";
import { keyBundleOriginsFor, serverOriginsFor } from "./hostingPlugin.ts";

function directive(csp: string, name: string): string[] {
  const found = csp.split("; ").find((part) => part.startsWith(name + " "));
  return found ? found.split(" ").slice(1) : [];
}

describe("content security policy of the build", () => {
  it("lists the configured servers and no development hosts", () => {
    const csp = buildCsp({ serverOrigins: [originOf("https://api.kestro.app/v1")!, originOf("https://id.kestro.app")!] });
    expect(directive(csp, "connect-src")).toEqual(expect.arrayContaining(["'self'", "https://api.kestro.app", "https://id.kestro.app"]));
    expect(csp).not.toMatch(/localhost|127\.0\.0\.1|\[::1\]|ws:|wss:|:5173/);
    expect(directive(csp, "script-src")).not.toContain("'unsafe-inline'");
    expect(directive(csp, "script-src")).not.toContain("'unsafe-eval'");
    expect(directive(csp, "object-src")).toEqual(["'none'"]);
    expect(directive(csp, "worker-src")).toEqual(["'self'", "blob:"]);
  });

  it("lets pictures come from the configured server, and from no other plain-http host", () => {
    const local = buildCsp({ serverOrigins: ["http://127.0.0.1:8787"] });
    expect(directive(local, "img-src")).toEqual(["'self'", "data:", "blob:", "https:", "http://127.0.0.1:8787"]);
    expect(directive(local, "img-src")).not.toContain("http:");
    const hosted = buildCsp({ serverOrigins: ["https://api.kestro.app"] });
    expect(directive(hosted, "img-src").filter((v) => v.startsWith("http://"))).toEqual([]);
  });

  it("accepts only http(s) server origins", () => {
    expect(originOf("javascript:alert(1)")).toBeNull();
    expect(originOf("  ")).toBeNull();
    expect(originOf("http://127.0.0.1:8787/v1")).toBe("http://127.0.0.1:8787");
  });
});

describe("servers a build talks to", () => {
  it("lists only the configured API and identity origins in a configured build", () => {
    expect(serverOriginsFor({ VITE_KESTRO_API_BASE: "https://api.kestro.app/v1", VITE_KESTRO_IDENTITY_BASE: "https://id.kestro.app/" })).toEqual([
      "https://api.kestro.app",
      "https://id.kestro.app",
    ]);
  });

  it("falls back to the loopback server only in a local build without a configured API", () => {
    expect(serverOriginsFor({})).toEqual(["http://127.0.0.1:8787"]);
  });
});

describe("where certificate key bundles may be fetched from", () => {
  it("the marketing sites and the product's own domains, over https only", () => {
    expect(keyBundleOriginsFor({})).toEqual(["https://kestro.ai", "https://vellumo.ai", "https://*.kestro.ai", "https://*.vellumo.ai"]);
    expect(keyBundleOriginsFor({ VITE_MARKETING_ORIGIN: "http://marketing.example" })).not.toContain("http://marketing.example");
    const csp = buildCsp({ serverOrigins: [], keyBundleOrigins: keyBundleOriginsFor({}) });
    expect(directive(csp, "connect-src")).toEqual(expect.arrayContaining(["https://kestro.ai", "https://*.vellumo.ai"]));
  });
});
