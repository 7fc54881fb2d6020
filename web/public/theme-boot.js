// Runs before the first style sheet, as a plain blocking script (the content security
// policy forbids inline scripts), so the first painted frame already has the right
// theme and brand. Every storage read is guarded: a failure leaves the default.
(function () {
  var root = document.documentElement;
  var MODES = { light: 1, dark: 1, system: 1 };
  var BRANDS = { kestro: 1, vellumo: 1 };
  function known(set, value) {
    return typeof value === "string" && Object.prototype.hasOwnProperty.call(set, value);
  }

  function cookie(name) {
    try {
      var parts = document.cookie.split(";");
      for (var i = 0; i < parts.length; i++) {
        var eq = parts[i].indexOf("=");
        if (eq > 0 && parts[i].slice(0, eq).trim() === name) return decodeURIComponent(parts[i].slice(eq + 1).trim());
      }
    } catch (e) {}
    return null;
  }
  function stored(key) {
    try {
      return window.localStorage.getItem(key);
    } catch (e) {
      return null;
    }
  }
  function host() {
    var h = String(location.host || "").toLowerCase();
    h = h.charAt(0) === "[" ? h.slice(0, h.indexOf("]") + 1) : h.replace(/:\d*$/, "");
    return h.indexOf("www.") === 0 ? h.slice(4) : h;
  }

  // 1. A theme handed over by a marketing link (?theme=light|dark); the parameter
  //    leaves the address whatever its value.
  try {
    var url = new URL(location.href);
    if (url.searchParams.has("theme")) {
      var asked = url.searchParams.get("theme");
      if (asked === "light" || asked === "dark") window.__kestroThemeHandoff = asked;
      url.searchParams.delete("theme");
      history.replaceState(history.state, "", url.pathname + url.search + url.hash);
    }
  } catch (e) {}

  // 2. Hand-off, else the cookie shared with the marketing site, else the stored
  //    interface state, else (missing or "system") the tab-shared key; default system.
  var mode = window.__kestroThemeHandoff;
  if (mode !== "light" && mode !== "dark") mode = cookie("kestro_theme");
  if (!known(MODES, mode)) {
    mode = null;
    try {
      var ui = JSON.parse(stored("kestro-ui") || "null");
      var fromUi = ui && ui.state && ui.state.theme;
      if (fromUi === "light" || fromUi === "dark") mode = fromUi;
    } catch (e) {}
  }
  if (!mode) mode = stored("kestro-theme");
  if (!known(MODES, mode)) mode = "system";

  // 3. Resolve "system" through the colour-scheme query.
  var dark = mode === "dark";
  if (mode === "system") {
    try {
      dark = window.matchMedia("(prefers-color-scheme: dark)").matches;
    } catch (e) {}
  }
  root.setAttribute("data-theme", dark ? "dark" : "light");
  root.classList.toggle("dark", dark);
  root.style.colorScheme = dark ? "dark" : "light";

  // 4. Brand from the host map the build wrote into the shell.
  var brand = "kestro";
  try {
    var meta = document.querySelector('meta[name="kestro-brand-hosts"]');
    var map = JSON.parse((meta && meta.getAttribute("content")) || "{}");
    if (known(BRANDS, map["default"])) brand = map["default"];
    var hosts = map.hosts || {};
    if (Object.prototype.hasOwnProperty.call(hosts, host()) && known(BRANDS, hosts[host()])) brand = hosts[host()];
    if (map.devOverride === true) {
      var wanted = new URL(location.href).searchParams.get("brand");
      if (known(BRANDS, wanted)) window.sessionStorage.setItem("kestro-dev-brand", wanted);
      var remembered = window.sessionStorage.getItem("kestro-dev-brand");
      if (known(BRANDS, remembered)) brand = remembered;
    }
  } catch (e) {}
  root.setAttribute("data-brand", brand);
  // The window title of a brand is known here too, so even the first frame is right.
  var TITLES = { kestro: "Kestro — Editor", vellumo: "Vellumo — Editor" };
  if (known(TITLES, brand)) document.title = TITLES[brand];
})();
