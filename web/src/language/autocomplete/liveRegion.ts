// One polite, visually hidden status region for the page, so a screen reader hears that a
// suggestion would replace the writer's words. The text is set on the next frame, after
// the region exists, or some readers miss the first message.
let region: HTMLElement | null = null;

function liveRegion(): HTMLElement {
  if (region && region.isConnected) return region;
  region = document.createElement("div");
  region.setAttribute("role", "status");
  region.setAttribute("aria-live", "polite");
  region.className = "kestro-visually-hidden";
  Object.assign(region.style, { position: "absolute", width: "1px", height: "1px", overflow: "hidden", clip: "rect(0 0 0 0)", whiteSpace: "nowrap" });
  document.body.append(region);
  return region;
}

export function announcePolitely(text: string): void {
  const target = liveRegion();
  requestAnimationFrame(() => {
    target.textContent = text;
  });
}
