import { beforeEach, expect, it } from "vitest";
import { tourStore } from "./tourStore.ts";

const s = () => tourStore.getState();
beforeEach(() => tourStore.setState({ pendingStart: false, pendingManualTour: false, active: false, step: 0, completed: false }));

it("walks the five steps and completes on the last, never going below step 0", () => {
  s().scheduleStart();
  s().startTour();
  s().prevStep();
  expect([s().active, s().step, s().pendingStart]).toEqual([true, 0, false]);
  for (let i = 0; i < 4; i++) s().nextStep();
  expect(s().step).toBe(4);
  s().nextStep();
  expect([s().active, s().completed, s().step]).toEqual([false, true, 0]);
  expect(JSON.parse(localStorage.getItem("kestro-tour")!).state.completed).toBe(true);
});

it("starts again after completion only when asked for inside the editor", () => {
  s().completeTour();
  s().scheduleStart();
  s().startTour();
  expect([s().pendingStart, s().active]).toEqual([false, false]);
  s().openInteractiveTour({ inEditor: false });
  expect([s().pendingManualTour, s().active]).toEqual([true, false]);
  s().openInteractiveTour({ inEditor: true });
  expect([s().active, s().step, s().pendingManualTour]).toEqual([true, 0, false]);
});
