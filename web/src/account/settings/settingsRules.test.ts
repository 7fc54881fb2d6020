import { describe, expect, it } from "vitest";
import { categoryChange, categorySwitchOn, applyChange, NOTIFICATION_CATEGORIES } from "./notificationCategories.ts";
import { deviceKind, lastSeen } from "./deviceSessions.ts";
import { editorRows } from "./editorRows.ts";
import { hotkeyCaps, recordKey } from "./hotkeyRecorder.ts";
import { profileSaveBody } from "./profileForm.ts";
import { sectionOfTabParameter, shownSection, visibleSections, type SectionContext } from "./sections.ts";

const base: SectionContext = {
  referralEnabled: false,
  betaInviteEnabled: true,
  betaStatus: "active",
  customSkillsEnabled: false,
  referenceManagersEnabled: false,
  viewportWidth: 1400,
  coarsePointer: false,
};

describe("settings sections", () => {
  it.each([
    ["a writer outside the beta and the referral programme asking for invite", {}, "invite", "general"],
    ["an active beta tester asking for invite", { betaStatus: "beta_active" as const }, "invite", "invite"],
    ["the referral programme on", { referralEnabled: true }, "invite", "invite"],
    ["beta invites off for a beta tester", { betaInviteEnabled: false, betaStatus: "beta_active" as const }, "invite", "general"],
    ["a 1180 px window asking for hotkeys", { viewportWidth: 1180 }, "hotkeys", "general"],
    ["a 1181 px window asking for hotkeys", { viewportWidth: 1181 }, "hotkeys", "hotkeys"],
    ["a touch screen asking for hotkeys", { coarsePointer: true }, "hotkeys", "general"],
    ["custom skills off", {}, "skills", "general"],
    ["reference managers on", { referenceManagersEnabled: true }, "integrations", "integrations"],
    ["billing, always there", {}, "billing", "billing"],
  ] as const)("%s opens %s → %s", (_name, over, requested, shown) => {
    expect(shownSection(requested, visibleSections({ ...base, ...over }))).toBe(shown);
  });

  it("lists the sections in their order", () => {
    expect(visibleSections({ ...base, betaStatus: "beta_active", customSkillsEnabled: true, referenceManagersEnabled: true })).toEqual([
      "general", "billing", "usage", "notifications", "invite", "interface", "formatting", "skills", "memory", "integrations", "hotkeys", "security", "privacy",
    ]);
  });

  it.each([
    ["account", "general"],
    ["security", "security"],
    ["nonsense", null],
    [null, null],
  ])("the tab parameter %s names %s", (tab, section) => {
    expect(sectionOfTabParameter(tab)).toBe(section);
  });
});

const press = (key: string, mods: { ctrl?: boolean; shift?: boolean; alt?: boolean; meta?: boolean } = {}, code?: string) => ({
  key,
  code,
  ctrlKey: mods.ctrl ?? false,
  shiftKey: mods.shift ?? false,
  altKey: mods.alt ?? false,
  metaKey: mods.meta ?? false,
});

describe("hotkey recorder", () => {
  const table = { save: "Mod+S", commandPalette: "Mod+K", newDocument: "Mod+Shift+D" };

  it("Cmd+K on save meets the palette's Mod+K: a conflict, nothing stored", () => {
    expect(recordKey(press("k", { meta: true }), "save", table)).toEqual({ kind: "conflict", withAction: "commandPalette" });
  });

  it("a modifier alone keeps recording; Escape cancels", () => {
    expect(recordKey(press("Shift", { shift: true }), "save", table)).toEqual({ kind: "keep-recording" });
    expect(recordKey(press("Control", { ctrl: true }), "save", table)).toEqual({ kind: "keep-recording" });
    expect(recordKey(press("Escape"), "save", table)).toEqual({ kind: "cancel" });
  });

  it("pressing the action's own keys again is no conflict", () => {
    expect(recordKey(press("s", { ctrl: true }), "save", table)).toEqual({ kind: "store", hotkey: "Mod+S" });
  });

  it("Ctrl+Shift+- records as Mod+Shift+- and shows three caps", () => {
    const outcome = recordKey(press("_", { ctrl: true, shift: true }, "Minus"), "newDocument", table);
    expect(outcome).toEqual({ kind: "store", hotkey: "Mod+Shift+-" });
    expect(hotkeyCaps("Mod+Shift+-")).toEqual(["Mod", "Shift", "-"]);
  });

  it.each([
    ["Mod+S", ["Mod", "S"]],
    ["Mod++", ["Mod", "+"]],
    ["Mod+-", ["Mod", "-"]],
    ["Mod-Shift-K", ["Mod", "Shift", "K"]],
    ["Shift+Alt+/", ["Shift", "Alt", "/"]],
    ["-", ["-"]],
  ])("caps of %s", (hotkey, caps) => {
    expect(hotkeyCaps(hotkey)).toEqual(caps);
  });
});

describe("notification categories", () => {
  const quota = NOTIFICATION_CATEGORIES.find((c) => c.id === "quota")!;

  it("one event off for e-mail and the rest on: the switch reads on; switching off sets every event", () => {
    const prefs = { preferences: { "quota.warning_80": { email: false } }, emailDigest: "off" as const };
    expect(categorySwitchOn(prefs, quota, "email")).toBe(true);
    const change = categoryChange(quota, "email", false);
    expect(change.preferences).toEqual({
      "quota.warning_80": { email: false },
      "quota.limit_reached": { email: false },
      "quota.overage_started": { email: false },
    });
    expect(categorySwitchOn(applyChange(prefs, change), quota, "email")).toBe(false);
    // In-app stays at its default for the events the cache lacked.
    expect(categorySwitchOn(applyChange(prefs, change), quota, "in_app")).toBe(true);
  });
});

describe("device sessions", () => {
  const now = Date.parse("2026-12-17T12:00:00Z");
  it.each([
    [90_000, { key: "settings.sessions.ago_minutes", count: 2 }],
    [20_000, { key: "settings.sessions.ago_seconds", count: 20 }],
    [5.6 * 3600_000, { key: "settings.sessions.ago_hours", count: 6 }],
    [3 * 86_400_000, { key: "settings.sessions.ago_days", count: 3 }],
  ])("%i ms ago reads %o", (ago, expected) => {
    expect(lastSeen(new Date(now - ago).toISOString(), now, "en")).toEqual(expected);
  });

  it("45 days ago shows the date; an unreadable time a dash", () => {
    expect(lastSeen(new Date(now - 45 * 86_400_000).toISOString(), now, "en").text).toBe(new Date(now - 45 * 86_400_000).toLocaleDateString("en"));
    expect(lastSeen("yesterday-ish", now, "en")).toEqual({ text: "—" });
  });

  it.each([
    ["Safari on iPhone", "phone"],
    ["Chrome on Mac", "laptop"],
    ["MacBook Air", "laptop"],
    ["Chrome on Linux", "desktop"],
    [null, "desktop"],
  ] as const)("%s shows a %s", (label, kind) => {
    expect(deviceKind(label)).toBe(kind);
  });
});

describe("profile save", () => {
  it.each([
    ["a new picture goes along", { name: " Ana ", avatar: "data:image/jpeg;base64,AA", savedAvatar: null }, { name: "Ana", avatarUrl: "data:image/jpeg;base64,AA" }],
    ["a removed picture goes as null", { name: "Ana", avatar: null, savedAvatar: "data:image/jpeg;base64,AA" }, { name: "Ana", avatarUrl: null }],
    ["no picture before or after is not mentioned", { name: "Ana", avatar: null, savedAvatar: null }, { name: "Ana" }],
    ["an empty name saves nothing", { name: "   ", avatar: null, savedAvatar: null }, null],
  ])("%s", (_name, form, body) => {
    expect(profileSaveBody(form)).toEqual(body);
  });
});

describe("what you see in the editor", () => {
  it("offers a tool the plan has and the writer's map names; a hidden one keeps its row", () => {
    const rows = editorRows(
      { translate: "on", grammar: "off", paraphrase: "on", cowriter: "off", comments: "on", knowledge_base: "on" },
      { translate: "on", grammar: "off", paraphrase: "under_construction", cowriter: "on", knowledge_base: "on" },
    );
    expect(rows).toEqual([
      { key: "translate", on: true },
      { key: "grammar", on: false },
      { key: "knowledge_base", on: true },
    ]);
  });
});
