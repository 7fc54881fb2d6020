import { describe, expect, it } from "vitest";
import { safeKeyBundleUrl, verificationUrl, type TrustedHosts } from "./publicKeyUrl.ts";

const production: TrustedHosts = {
  productDomains: ["kestro.ai", "vellumo.ai"],
  marketingHosts: ["kestro.ai", "vellumo.ai", "www.kestro.ai"],
  appHosts: ["app.kestro.ai", "staging.kestro.ai", "app.vellumo.ai"],
  stagingHosts: ["staging.kestro.net"],
  apiBase: "https://api.kestro.ai/v1",
  marketingOrigin: "https://kestro.ai",
};
const staging: TrustedHosts = { ...production, apiBase: "https://api.staging.kestro.net/v1" };
const local: TrustedHosts = { ...production, apiBase: "http://127.0.0.1:8787/v1", marketingOrigin: "http://127.0.0.1:9000" };

const PATH = "/.well-known/kestro-pubkey.json";
const DEFAULT = `https://kestro.ai${PATH}`;

describe("the key bundle a certificate may name", () => {
  it.each([
    { what: "the product's own domain", url: `https://kestro.ai${PATH}`, hosts: production, want: `https://kestro.ai${PATH}` },
    { what: "a subdomain of it", url: `https://keys.kestro.ai${PATH}`, hosts: production, want: `https://keys.kestro.ai${PATH}` },
    { what: "another brand's marketing host", url: `https://vellumo.ai${PATH}`, hosts: production, want: `https://vellumo.ai${PATH}` },
    { what: "a look-alike that only ends in the domain", url: `https://evilkestro.ai${PATH}`, hosts: production, want: DEFAULT },
    { what: "another host", url: `https://attacker.example${PATH}`, hosts: production, want: DEFAULT },
    { what: "plain http", url: `http://kestro.ai${PATH}`, hosts: production, want: DEFAULT },
    { what: "another path", url: "https://kestro.ai/.well-known/other.json", hosts: production, want: DEFAULT },
    { what: "an unparsable text", url: "not a url", hosts: production, want: DEFAULT },
    { what: "credentials in the URL", url: `https://user:pw@kestro.ai${PATH}`, hosts: production, want: DEFAULT },
    { what: "staging from a production build", url: `https://keys.staging.kestro.net${PATH}`, hosts: production, want: DEFAULT },
    { what: "staging from a staging build", url: `https://keys.staging.kestro.net${PATH}`, hosts: staging, want: `https://keys.staging.kestro.net${PATH}` },
    { what: "missing", url: undefined, hosts: production, want: DEFAULT },
    { what: "a local build's default", url: "http://127.0.0.1:1/elsewhere", hosts: local, want: `http://127.0.0.1:9000${PATH}` },
  ])("$what", ({ url, hosts, want }) => {
    expect(safeKeyBundleUrl(url, hosts)).toBe(want);
  });
});

describe("the verify link to share", () => {
  it.each([
    { what: "the app host", url: "https://app.kestro.ai/verify/c1", hosts: production, want: "https://app.kestro.ai/verify/c1" },
    { what: "a staging app host", url: "https://staging.kestro.ai/verify/c1", hosts: production, want: "https://staging.kestro.ai/verify/c1" },
    { what: "the marketing host", url: "https://kestro.ai/verify/c1", hosts: production, want: "https://kestro.ai/verify/c1" },
    { what: "another brand", url: "https://app.vellumo.ai/verify/c1", hosts: production, want: "https://app.vellumo.ai/verify/c1" },
    { what: "a foreign host", url: "https://evil.example/verify/c1", hosts: production, want: "https://kestro.ai/verify/c%2F1" },
    { what: "a look-alike suffix", url: "https://notkestro.ai/verify/c1", hosts: production, want: "https://kestro.ai/verify/c%2F1" },
    { what: "plain http in production", url: "http://app.kestro.ai/verify/c1", hosts: production, want: "https://kestro.ai/verify/c%2F1" },
    { what: "a script URL", url: "javascript:alert(1)", hosts: production, want: "https://kestro.ai/verify/c%2F1" },
    { what: "loopback http in a local build", url: "http://127.0.0.1:8787/verify/c1", hosts: local, want: "http://127.0.0.1:8787/verify/c1" },
    { what: "loopback http in production", url: "http://127.0.0.1:8787/verify/c1", hosts: production, want: "https://kestro.ai/verify/c%2F1" },
    { what: "no proposal", url: undefined, hosts: production, want: "https://kestro.ai/verify/c%2F1" },
  ])("$what", ({ url, hosts, want }) => {
    expect(verificationUrl(url, "c/1", hosts)).toBe(want);
  });
});
