import { act, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { brands } from "./brands.ts";
import { applyBrandToDocument, brandPlaceholders } from "./currentBrand.ts";
import { brandForHost, normalizeHost } from "./hostMap.ts";
import { themeCookie } from "./theme.ts";
import { ThemeSync } from "./ThemeSync.tsx";
import { interfaceStore } from "../ui/interfaceStore.ts";

describe("brand by host", () => {
  it.each([
    ["app.vellumo.ai", {}, "vellumo"],
    ["www.app.vellumo.ai:443", {}, "vellumo"],
    ["unknown.example", {}, "kestro"],
    ["app.vellumo.ai", { VITE_BRAND: "kestro" }, "kestro"],
    ["write.example", { VITE_VELLUMO_HOSTS: "Write.Example, other.example" }, "vellumo"],
  ])("%s with settings %j is %s", (host, env, expected) => {
    expect(brandForHost(host, env)).toBe(expected);
  });

  it("normalises hosts", () => {
    expect(["WWW.Kestro.AI:8080", "[::1]:8787", "localhost"].map(normalizeHost)).toEqual([
      "kestro.ai",
      "[::1]",
      "localhost",
    ]);
  });

  it("brings the document in line with the second brand", () => {
    document.head.innerHTML = `<title>Kestro — Editor</title>
      <link rel="icon" type="image/svg+xml" href="/branding/kestro-mark.svg">
      <link rel="icon" type="image/png" href="/branding/kestro-favicon.png">
      <link rel="apple-touch-icon" href="/branding/kestro-favicon.png">
      <link rel="manifest" href="/manifest.webmanifest">
      <meta name="theme-color" content="#0f7c5a"><meta name="apple-mobile-web-app-title" content="Kestro">`;
    applyBrandToDocument(brands.vellumo);
    const attr = (sel: string, name: string) => document.querySelector(sel)?.getAttribute(name);
    expect(document.documentElement.dataset.brand).toBe("vellumo");
    expect(document.title).toBe("Vellumo — Editor");
    expect(attr('link[type="image/svg+xml"]', "href")).toBe("/branding/vellumo/mark.svg");
    expect(attr('link[type="image/png"]', "href")).toBe("/branding/vellumo/favicon.png");
    expect(attr('link[rel="apple-touch-icon"]', "href")).toBe("/branding/vellumo/favicon.png");
    expect(attr('link[rel="manifest"]', "href")).toBe("/branding/vellumo/manifest.webmanifest");
    expect(attr('meta[name="theme-color"]', "content")).toBe("#080b14");
    expect(attr('meta[name="apple-mobile-web-app-title"]', "content")).toBe("Vellumo");
    expect(brandPlaceholders(brands.vellumo)).toMatchObject({ brand: "Vellumo", codePrefix: "VELLUMO" });
  });
});

describe("theme sharing", () => {
  it.each([
    ["app.kestro.ai", true, "kestro_theme=dark; Max-Age=31536000; Path=/; SameSite=Lax; Domain=kestro.ai; Secure"],
    ["kestro.ai", true, "kestro_theme=dark; Max-Age=31536000; Path=/; SameSite=Lax; Domain=kestro.ai; Secure"],
    ["notkestro.ai", true, "kestro_theme=dark; Max-Age=31536000; Path=/; SameSite=Lax; Secure"],
    ["127.0.0.1", false, "kestro_theme=dark; Max-Age=31536000; Path=/; SameSite=Lax"],
  ])("on %s (https %s) the cookie is %j", (host, secure, expected) => {
    expect(themeCookie("dark", host, secure, ["kestro.ai", "vellumo.ai"])).toBe(expected);
  });

  afterEach(() => {
    act(() => interfaceStore.getState().setTheme("system"));
  });

  it("applies a theme chosen here and takes one chosen in another tab", () => {
    render(<ThemeSync />);
    act(() => interfaceStore.getState().setTheme("dark"));
    expect(document.documentElement.dataset.theme).toBe("dark");
    expect(document.documentElement.classList.contains("dark")).toBe(true);
    expect(localStorage.getItem("kestro-theme")).toBe("dark");
    expect(document.cookie).toContain("kestro_theme=dark");

    act(() => {
      window.dispatchEvent(new StorageEvent("storage", { key: "kestro-theme", newValue: "light" }));
    });
    expect(interfaceStore.getState().theme).toBe("light");
    expect(document.documentElement.dataset.theme).toBe("light");
    act(() => {
      window.dispatchEvent(new StorageEvent("storage", { key: "kestro-theme", newValue: "purple" }));
    });
    expect(interfaceStore.getState().theme).toBe("light");
  });

  it("sets fonts and the root size from the preferences", () => {
    render(<ThemeSync />);
    act(() => {
      interfaceStore.getState().setUiScale("lg");
      interfaceStore.getState().setTextFont("georgia");
      interfaceStore.getState().setMonoFont("fira-code");
    });
    const style = document.documentElement.style;
    expect(style.fontSize).toBe("18px");
    expect(style.getPropertyValue("--editor-body-font")).toBe("var(--font-georgia)");
    expect(style.getPropertyValue("--font-mono")).toMatch(/^"Fira Code"/);
  });
});
