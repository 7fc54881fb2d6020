// Where the checkout's controls are on screen, for the real-shell checkout test that
// clicks them through the X server: the same web build laid out in Chromium at the
// shell's page size, against the same stand-in. Prints one "name x y" line each (the
// centre, in page points): the sidebar's billing link, the Pro card's button, and the
// fake provider's card field, Pay and Cancel inside the checkout dialog.
//
// usage: tsx checkout_points.mts <stand-in origin> <page width> <page height>
import { chromium } from "playwright-core";
import { ANON_KEY, DEMO_USER } from "../../../stand-in/src/areas/identity.ts";

const [origin, width, height] = process.argv.slice(2);
if (!origin || !width || !height) throw new Error("usage: checkout_points.mts <origin> <width> <height>");

const res = await fetch(`${origin}/auth/v1/token?grant_type=password`, {
  method: "POST",
  headers: { "content-type": "application/json", apikey: ANON_KEY },
  body: JSON.stringify(DEMO_USER),
});
if (res.status !== 200) throw new Error(`sign-in answered ${res.status}`);
const session = await res.text();

const browser = await chromium.launch({ executablePath: process.env.KESTRO_CHROMIUM ?? "/usr/bin/chromium", args: ["--headless=new", "--no-sandbox", "--disable-gpu"] });
try {
  const page = await (await browser.newContext({ viewport: { width: Number(width), height: Number(height) } })).newPage();
  // The identity client's stored session, as after an earlier sign-in on this host.
  const key = `sb-${new URL(origin).hostname.split(".")[0] || "local"}-auth-token`;
  await page.addInitScript(([k, v]) => localStorage.setItem(k!, v!), [key, session]);
  const centre = async (name: string, locator: ReturnType<typeof page.locator>) => {
    await locator.waitFor({ timeout: 30_000 });
    const box = await locator.boundingBox();
    if (!box) throw new Error(`${name} has no box`);
    console.log(`${name} ${Math.round(box.x + box.width / 2)} ${Math.round(box.y + box.height / 2)}`);
  };
  await page.goto(`${origin}/documents`);
  await centre("billing-link", page.locator('aside a[href="/billing"], nav a[href="/billing"], a[href="/billing"]').first());
  await page.goto(`${origin}/billing`);
  // Only a measurement for the shell test: a billing page slow to show its plans on a busy
  // machine is loaded once more rather than failing the shell test here.
  await page.getByTestId("plan-cta-pro").waitFor({ timeout: 30_000 }).catch(() => page.reload());
  await centre("pro", page.getByTestId("plan-cta-pro"));
  await page.getByTestId("plan-cta-pro").click();
  const form = page.locator(".kc-modal").frameLocator("iframe");
  await centre("card", form.locator("#card"));
  await centre("pay", form.locator("#pay"));
  await centre("cancel", form.locator("#cancel"));
} finally {
  await browser.close();
}
