// The fake payment provider's embed script, served at /checkout-sdk.js on its origin.
// Same calls as the provider's published web checkout script: Initialize({mode,
// displayType, onEvent}), Checkout.open({checkoutUrl, elementId, options}) and
// Checkout.close(). It frames the inline form, passes the form's events to `onEvent`
// and keeps the frame as tall as the form.
(() => {
  const RESIZE = "[dodo-iframe-resize]";
  let settings = { onEvent: () => {} };
  let current = null;

  function inlineUrl(checkoutUrl, options) {
    const url = new URL(checkoutUrl);
    const parts = url.pathname.split("/").filter(Boolean);
    const id = parts[parts.length - 1];
    url.pathname = parts.includes("session") ? `/inline/session/${id}` : `/inline/${id}`;
    url.searchParams.set("showSecurityBadge", String(options.showSecurityBadge !== false));
    url.searchParams.set("manualRedirect", "true");
    return url;
  }

  function close() {
    if (!current) return;
    window.removeEventListener("message", current.onMessage);
    current.frame.remove();
    current = null;
  }

  function open({ checkoutUrl, elementId, options = {} }) {
    close();
    const host = document.getElementById(elementId);
    if (!host) throw new Error(`no element with id ${elementId}`);
    const url = inlineUrl(checkoutUrl, options);
    const frame = document.createElement("iframe");
    frame.title = "Secure checkout";
    frame.allow = "payment";
    frame.style.cssText = "display:block;width:100%;min-height:420px;border:0;background:transparent";
    const onMessage = (event) => {
      if (event.source !== frame.contentWindow || event.origin !== url.origin) return;
      const data = event.data;
      if (!data || typeof data !== "object") return;
      if (data.kind === RESIZE) {
        if (data.type === "child-ready") frame.contentWindow.postMessage({ kind: RESIZE, type: "parent-ack" }, url.origin);
        else if (data.type === "size" && Number(data.height) > 0) frame.style.height = `${Math.ceil(Number(data.height))}px`;
        return;
      }
      if (typeof data.event_type !== "string") return;
      if (data.event_type === "checkout.resize") {
        const height = Number(data.data?.message?.height ?? data.data?.height);
        if (height > 0) frame.style.height = `${Math.ceil(height)}px`;
      }
      try {
        settings.onEvent({ event_type: data.event_type, data: data.data ?? {} });
      } catch (error) {
        console.error(error);
      }
    };
    window.addEventListener("message", onMessage);
    frame.addEventListener("load", () => frame.contentWindow?.postMessage({ kind: RESIZE, type: "parent-ping" }, url.origin));
    frame.src = url.toString();
    host.replaceChildren(frame);
    current = { frame, onMessage };
  }

  window.DodoPayments = {
    Initialize(options) {
      settings = { onEvent: typeof options?.onEvent === "function" ? options.onEvent : () => {} };
    },
    Checkout: { open, close },
  };
})();
