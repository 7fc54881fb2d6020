import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { holdStillWhileTyping, TYPING_ATTRIBUTE, TYPING_PAUSE_MS } from "./holdStillWhileTyping.ts";

const typing = () => document.documentElement.hasAttribute(TYPING_ATTRIBUTE);
const type = () => document.body.dispatchEvent(new InputEvent("beforeinput", { bubbles: true, inputType: "insertText", data: "a" }));

describe("the unsaved mark holds still while the writer types", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("holds still through a burst of keys and pulses again after a pause", () => {
    const stop = holdStillWhileTyping();
    expect(typing()).toBe(false);
    for (let i = 0; i < 20; i++) {
      type();
      vi.advanceTimersByTime(200);
    }
    // Keys every 200 ms for 4 s: never a pause long enough.
    expect(typing()).toBe(true);
    vi.advanceTimersByTime(TYPING_PAUSE_MS - 200);
    expect(typing()).toBe(false);
    type();
    expect(typing()).toBe(true);
    stop();
  });

  it("stops following once every user has gone, and leaves nothing behind", () => {
    const first = holdStillWhileTyping();
    const second = holdStillWhileTyping();
    type();
    first();
    first();
    expect(typing()).toBe(true);
    second();
    expect(typing()).toBe(false);
    type();
    expect(typing()).toBe(false);
    vi.advanceTimersByTime(TYPING_PAUSE_MS * 2);
    expect(vi.getTimerCount()).toBe(0);
  });
});
