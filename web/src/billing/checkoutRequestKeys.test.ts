import { describe, expect, it } from "vitest";
import { CHECKOUT_KEY_PREFIX, createCheckoutRequestKeys } from "./checkoutRequestKeys.ts";

class MemoryStorage {
  items = new Map<string, string>();
  getItem = (k: string) => this.items.get(k) ?? null;
  setItem = (k: string, v: string) => void this.items.set(k, v);
  removeItem = (k: string) => void this.items.delete(k);
  key = (i: number) => [...this.items.keys()][i] ?? null;
  get length() {
    return this.items.size;
  }
}

const ID_A = "11111111-1111-4111-8111-111111111111";
const ID_B = "22222222-2222-4222-9222-222222222222";
const SCOPE = "subscription:pro:monthly";
const STORED = CHECKOUT_KEY_PREFIX + encodeURIComponent(SCOPE);

function keys(storage: MemoryStorage, clock: { now: number }, ids = [ID_A, ID_B, "33333333-3333-4333-a333-333333333333"]) {
  let next = 0;
  return createCheckoutRequestKeys({ storage: () => storage, now: () => clock.now, uuid: () => ids[next++]! });
}

describe("checkout request keys", () => {
  it("reuses one key per scope for ten minutes, across a reload of the tab", () => {
    const storage = new MemoryStorage();
    const clock = { now: 1_000_000 };
    expect(keys(storage, clock).getOrCreate(SCOPE)).toBe(ID_A);
    expect(storage.getItem(STORED)).toBe(`${ID_A}|1000000`);
    clock.now += 599_999;
    // A reloaded page has an empty memory and reads the tab's storage.
    expect(keys(storage, clock, [ID_B]).getOrCreate(SCOPE)).toBe(ID_A);
    clock.now += 1;
    expect(keys(storage, clock, [ID_B]).getOrCreate(SCOPE)).toBe(ID_B);
  });

  it.each([
    ["stamped in the future", `${ID_A}|2000000`],
    ["not a version-4 UUID", "11111111-1111-1111-8111-111111111111|1000000"],
    ["a wrong variant", "11111111-1111-4111-c111-111111111111|1000000"],
    ["a time that is not a number", `${ID_A}|soon`],
    ["no time at all", ID_A],
  ])("replaces a stored key %s", (_name, value) => {
    const storage = new MemoryStorage();
    storage.setItem(STORED, value);
    expect(keys(storage, { now: 1_000_000 }, [ID_B]).getOrCreate(SCOPE)).toBe(ID_B);
  });

  it("renews on demand and clears only its own keys", () => {
    const storage = new MemoryStorage();
    storage.setItem("kestro:other", "kept");
    const k = keys(storage, { now: 5 });
    expect(k.getOrCreate(SCOPE)).toBe(ID_A);
    expect(k.renew(SCOPE)).toBe(ID_B);
    expect(k.getOrCreate(SCOPE)).toBe(ID_B);
    k.getOrCreate("word_pack:words_10k");
    k.clearAll();
    expect([...storage.items.keys()]).toEqual(["kestro:other"]);
    expect(k.getOrCreate(SCOPE)).not.toBe(ID_B);
  });

  it("keeps working when the tab's storage is blocked", () => {
    const k = createCheckoutRequestKeys({
      storage: () => {
        throw new Error("blocked");
      },
      now: () => 1,
      uuid: () => ID_A,
    });
    expect(k.getOrCreate(SCOPE)).toBe(ID_A);
    expect(() => k.clearAll()).not.toThrow();
  });
});
