// The bridge page in Chromium: it frames the provider's inline checkout, trusts
// only messages from that frame's window and the session's provider origin,
// answers the resize protocol, and relays the allowed events to the bridge.
// The provider's pages are answered by the browser context itself, so nothing
// leaves the machine.
//
// Usage: node checkout_page_chromium.mjs <kestro_checkout_bridge_serve>
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { chromium } from "playwright-core";

const [serve] = process.argv.slice(2);
const PROVIDER = "https://checkout.dodopayments.com";
const INLINE_URL = `${PROVIDER}/inline/abcdefgh?showSecurityBadge=false&manualRedirect=true`;

// The provider's inline form: a few events, one of a type the app does not take,
// and the resize handshake; "parent-ack" is answered with a status event.
const providerPage = `<!doctype html><html><body>provider<script>
  const post = (m) => parent.postMessage(m, "*");
  addEventListener("message", (e) => {
    if (e.data && e.data.kind === "[dodo-iframe-resize]" && e.data.type === "parent-ack") {
      post({ event_type: "checkout.status", data: { ack: true } });
    }
  });
  post({ kind: "[dodo-iframe-resize]", type: "child-ready" });
  post({ event_type: "checkout.form_ready", data: { step: 1 } });
  post({ event_type: "checkout.bogus", data: {} });
  post({ kind: "[dodo-iframe-resize]", type: "size", height: 1234 });
  post({ event_type: "checkout.resize", data: { message: { height: 1500 } } });
  window.__posted = true;
</script></body></html>`;

async function startBridge(expectedOrigin) {
  const child = spawn(serve, [INLINE_URL, expectedOrigin], { stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout });
  const events = [];
  const first = await new Promise((resolve, reject) => {
    child.once("exit", (code) => reject(new Error(`bridge exited with ${code}`)));
    lines.once("line", (line) => resolve(JSON.parse(line)));
  });
  lines.on("line", (line) => events.push(JSON.parse(line)));
  return {
    url: `http://127.0.0.1:${first.port}/checkout?token=${first.token}`,
    events,
    stop: () => child.stdin.end(),
  };
}

async function waitFor(check, what, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

async function providerFrame(page) {
  const frame = await (await page.waitForSelector("#dodo-frame")).contentFrame();
  await frame.waitForFunction(() => window.__posted === true);
  return frame;
}

const browser = await chromium.launch({
  executablePath: process.env.KESTRO_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"],
});
const bridges = [];
try {
  const context = await browser.newContext({ viewport: { width: 480, height: 640 } });
  await context.route(`${PROVIDER}/**`, (route) =>
    route.fulfill({ status: 200, contentType: "text/html", body: providerPage }),
  );

  // The session's provider: its allowed events arrive, the others do not.
  const bridge = await startBridge(PROVIDER);
  bridges.push(bridge);
  const page = await context.newPage();
  const blocked = [];
  page.on("console", (m) => m.type() === "error" && blocked.push(m.text()));
  await page.goto(bridge.url);
  await providerFrame(page);
  await waitFor(() => bridge.events.length >= 3, "three relayed events");
  assert.deepEqual(
    [...bridge.events].sort((a, b) => a.event_type.localeCompare(b.event_type)),
    [
      { event_type: "checkout.form_ready", data: { step: 1 } },
      { event_type: "checkout.resize", data: { message: { height: 1500 } } },
      { event_type: "checkout.status", data: { ack: true } },
    ],
  );
  // Both the resize protocol and the resize event set the frame's height.
  const height = await page.$eval("#dodo-frame", (f) => f.style.height);
  assert.ok(height === "1500px" || height === "1234px", `frame height ${height}`);

  // A message from the page's own window is not the provider's, whatever it says.
  await page.evaluate(() => window.postMessage({ event_type: "checkout.opened", data: {} }, "*"));
  // Escape in the page is relayed.
  await page.keyboard.press("Escape");
  await waitFor(() => bridge.events.some((e) => e.event_type === "checkout.escape"), "the escape event");
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(bridge.events.length, 4);
  assert.deepEqual(bridge.events.at(-1), { event_type: "checkout.escape", data: {} });
  assert.deepEqual(blocked, [], "the page's policy blocked nothing");

  // The frame shows the provider, but the session expects another origin:
  // nothing the frame posts is relayed.
  const other = await startBridge("https://test.checkout.dodopayments.com");
  bridges.push(other);
  const otherPage = await context.newPage();
  await otherPage.goto(other.url);
  await providerFrame(otherPage);
  await new Promise((r) => setTimeout(r, 700));
  assert.deepEqual(other.events, []);
  console.log("bridge page: relays the provider's allowed events; ignores other windows and origins");
} finally {
  for (const b of bridges) b.stop();
  await browser.close();
}
