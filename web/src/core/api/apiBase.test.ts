import { describe, expect, it } from "vitest";
import { joinApiUrl, resolveApiBase, resolveIdentityUrl } from "./apiBase.ts";
import { apiEndpoints } from "./apiEndpoints.ts";

describe("API base", () => {
  it.each([
    ["a build setting wins over a browser page", "https://api.example/v1/", { protocol: "http:", origin: "http://127.0.0.1:4000" }, "https://api.example/v1"],
    ["a browser page talks to its own origin", undefined, { protocol: "http:", origin: "http://127.0.0.1:4000" }, "http://127.0.0.1:4000"],
    ["the shell's own scheme talks to the local server", "", { protocol: "kestro-app:", origin: "kestro-app://app" }, "http://127.0.0.1:8787"],
  ])("%s", (_name, setting, page, expected) => {
    expect(resolveApiBase(setting, page)).toBe(expected);
  });

  it.each([
    ["http://h/v1", "/v1/quota", "http://h/v1/quota"],
    ["http://h/v1/", "/v1/quota", "http://h/v1/quota"],
    ["http://h", "/v1/quota", "http://h/v1/quota"],
    ["http://h/v1", "/v1/share/t/v1/x", "http://h/v1/share/t/v1/x"],
    ["http://h/api", "quota", "http://h/api/quota"],
  ])("joins %s and %s", (base, path, expected) => {
    expect(joinApiUrl(base, path)).toBe(expected);
  });

  it("puts the identity service under /auth/v1 of the server root", () => {
    expect(resolveIdentityUrl(undefined, "http://127.0.0.1:8787/v1")).toBe("http://127.0.0.1:8787/auth/v1");
    expect(resolveIdentityUrl("https://id.example", "http://x")).toBe("https://id.example/auth/v1");
  });
});

describe("endpoint registry", () => {
  it("has 45 entries with 233 leaves, every fixed path under /v1", () => {
    let leaves = 0;
    const visit = (node: unknown) => {
      if (typeof node === "string") {
        leaves += 1;
        expect(node.startsWith("/v1/")).toBe(true);
      } else if (typeof node === "function") {
        leaves += 1;
      } else {
        for (const child of Object.values(node as object)) visit(child);
      }
    };
    visit(apiEndpoints);
    expect(Object.keys(apiEndpoints)).toHaveLength(45);
    expect(leaves).toBe(233);
  });

  it("encodes identifiers except where the server takes them raw", () => {
    expect(apiEndpoints.auth.sessionRevoke("a/b")).toBe("/v1/auth/sessions/a%2Fb/revoke");
    // A glossary id holding "/", "?" or ".." must not send the delete elsewhere.
    expect(apiEndpoints.translate.glossaryItem("g/1?x=..")).toBe("/v1/translate/glossary/g%2F1%3Fx%3D..");
    expect(apiEndpoints.translate.glossaryItem("plain-id_1")).toBe("/v1/translate/glossary/plain-id_1");
    expect(apiEndpoints.drafts.confirm("a/b")).toBe("/v1/drafts/a/b/confirm");
    expect(apiEndpoints.cowriter.activeRun("s 1")).toBe("/v1/cowriter/runs/active?sessionId=s+1");
  });
});
