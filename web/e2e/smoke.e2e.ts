import { afterAll, beforeAll, expect, it } from "vitest";
import { startE2E, type E2E } from "./harness.ts";

let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());

it("serves the built front end, which renders its heading", async () => {
  const page = await e2e.newPage();
  await page.goto(e2e.baseUrl + "/no-such-page");
  await expect(page.getByRole("heading", { level: 1 }).textContent()).resolves.toBe("Page not found");
});
