import { it } from "vitest";
import { control, installSession, seedUserSession, startE2E } from "./harness.ts";
it("dbg", async () => {
  const e2e = await startE2E();
  await control(e2e, "/__control/flags", { runtime: { checkoutEnabled: true } });
  const { session } = await seedUserSession(e2e.baseUrl, { plan: "free", nativeLanguage: "es" });
  const page = await e2e.newPage();
  page.on("console", (m) => console.log("console:", m.text()));
  page.on("pageerror", (m) => console.log("pageerror:", m.message));
  page.on("framenavigated", (f) => console.log("nav:", f.url()));
  page.on("requestfailed", (r) => console.log("reqfail:", r.url(), r.failure()?.errorText));
  await installSession(page, e2e.baseUrl, session);
  await page.goto(e2e.baseUrl + "/billing");
  await page.getByTestId("plan-cta-pro").click();
  await new Promise((r) => setTimeout(r, 4000));
  await page.screenshot({ path: "/tmp/co/shots/dbg.png" });
  console.log(page.url());
  await e2e.close();
}, 60000);
