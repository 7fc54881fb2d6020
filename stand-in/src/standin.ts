// The local stand-in of the product's server: a small HTTP router with the test
// controls every area shares (reset, fault injection, request log). Areas of the
// product register their routes through `StandIn.route` and keep their state in
// `StandIn.store`, which a reset re-creates. With a state file, the stores an area
// marks as kept (documents, accounts) are loaded from it at start and written back
// after every change, so a local run keeps the writer's documents across restarts.
import http from "node:http";
import { StateFile } from "./stateFile.ts";
import type { AddressInfo } from "node:net";
import { serveStatic, type StaticOptions } from "./static.ts";

export type Method = "GET" | "POST" | "PUT" | "PATCH" | "DELETE";

export interface Ctx {
  readonly req: http.IncomingMessage;
  readonly res: http.ServerResponse;
  readonly method: string;
  readonly url: URL;
  readonly params: Record<string, string>;
  readonly app: StandIn;
  /** Raw request body as text (already read). */
  readonly rawBody: string;
  /** The same body as bytes, for uploads that are not text. */
  readonly rawBytes: Buffer;
  /** Parsed JSON body, or undefined when the body is empty or not JSON. */
  readonly body: unknown;
  /** Bearer token of the Authorization header, if any. */
  readonly bearer: string | null;
  /** True when a fault control says the answer must be lost after the handler ran. */
  readonly answerLost: boolean;
  send(status: number, body: unknown, headers?: Record<string, string>): void;
  /** Success envelope `{data, meta?}`. */
  ok(data: unknown, meta?: Record<string, unknown>, status?: number): void;
  /** Error body `{error: {code, message, details?}}`. */
  fail(status: number, code: string, message: string, details?: unknown, headers?: Record<string, string>): void;
  /** Older endpoints answer with a bare code: `{error: "CODE"}`. */
  failBare(status: number, code: string, headers?: Record<string, string>): void;
}

export type Handler = (ctx: Ctx) => void | Promise<void>;

interface Route {
  method: string;
  pattern: string;
  parts: string[];
  handler: Handler;
}

/**
 * "status": answer with the given status instead; "delay": answer late; "drop": close the
 * connection unanswered; "lost": do the work, then close unanswered; "garble": do the work,
 * then send its answer cut off halfway (a JSON body that does not parse).
 */
export type FaultKind = "status" | "delay" | "drop" | "lost" | "garble";

export interface Fault {
  /** Route pattern as registered ("/v1/documents/:id") or a literal path. */
  path: string;
  method?: string;
  count: number;
  kind: FaultKind;
  status?: number;
  body?: unknown;
  headers?: Record<string, string>;
  delayMs?: number;
}

export interface LogEntry {
  at: number;
  method: string;
  path: string;
  query: string;
  route: string | null;
  status: number | null;
  fault: FaultKind | null;
  authorization: boolean;
  body?: unknown;
}

export interface StandInOptions {
  port?: number;
  host?: string;
  /** Folder of the web build to serve on the same origin; omitted: no static files. */
  dist?: string;
  staticOptions?: Omit<StaticOptions, "dist">;
  /** Extra origins allowed by CORS besides the shell's and loopback http origins. */
  corsOrigins?: string[];
  /** Other builds that POST /__control/build {name} can switch to (name -> folder). */
  builds?: Record<string, string>;
  /** JSON file that keeps the stores marked `keep` across restarts; omitted: memory only. */
  stateFile?: string;
}

const SHELL_ORIGIN = "kestro-app://app";

function isLoopbackOrigin(origin: string): boolean {
  try {
    const u = new URL(origin);
    return (u.protocol === "http:" || u.protocol === "https:") && ["127.0.0.1", "localhost", "[::1]"].includes(u.hostname);
  } catch {
    return false;
  }
}

export class StandIn {
  readonly server: http.Server;
  private routes: Route[] = [];
  private stores = new Map<string, { init: () => unknown; value: unknown; keep: boolean }>();
  private readonly stateFile: StateFile | null;
  private faults: Fault[] = [];
  private resetHooks: Array<() => void> = [];
  private htmlTransforms: Array<(html: string) => string> = [];
  readonly log: LogEntry[] = [];
  port = 0;
  host: string;
  /** The web build being served; a deploy is simulated by switching it. */
  servedDist: string | undefined;

  constructor(readonly options: StandInOptions = {}) {
    this.host = options.host ?? "127.0.0.1";
    this.servedDist = options.dist;
    this.stateFile = options.stateFile ? new StateFile(options.stateFile) : null;
    this.server = http.createServer((req, res) => {
      // Any answered request may have changed a kept store; reads are cheap to skip.
      if (this.stateFile && req.method !== "GET" && req.method !== "OPTIONS") {
        res.on("finish", () => this.stateFile?.scheduleSave(() => this.keptStores()));
      }
      this.handle(req, res).catch((err: unknown) => {
        if (!res.headersSent) {
          res.writeHead(500, { "content-type": "application/json" });
          res.end(JSON.stringify({ error: { code: "INTERNAL", message: String(err) } }));
        } else {
          res.destroy();
        }
      });
    });
    this.registerControls();
  }

  get origin(): string {
    return `http://${this.host}:${this.port}`;
  }

  route(method: Method, pattern: string, handler: Handler): void {
    this.routes.push({ method, pattern, parts: pattern.split("/"), handler });
  }

  /**
   * Per-instance state of an area, re-created from `init` on reset. With `keep`, the
   * store is loaded from and saved to the state file (when there is one); its value must
   * be plain data, Maps and Sets.
   */
  store<T>(name: string, init: () => T, options: { keep?: boolean } = {}): T {
    let entry = this.stores.get(name);
    if (!entry) {
      const keep = options.keep === true;
      const saved = keep ? this.stateFile?.loaded(name) : undefined;
      // Fields added since the file was written start from their initial values.
      const fresh = init();
      const value = saved !== undefined && isRecord(fresh) && isRecord(saved) ? { ...fresh, ...saved } : fresh;
      entry = { init, value, keep };
      this.stores.set(name, entry);
    }
    return entry.value as T;
  }

  private keptStores(): Record<string, unknown> {
    const kept: Record<string, unknown> = {};
    for (const [name, entry] of this.stores) if (entry.keep) kept[name] = entry.value;
    return kept;
  }

  /** Rewrites the served entry document, e.g. to let it load from an origin only the stand-in has. */
  addHtmlTransform(transform: (html: string) => string): void {
    this.htmlTransforms.push(transform);
  }

  onReset(hook: () => void): void {
    this.resetHooks.push(hook);
  }

  reset(): void {
    for (const entry of this.stores.values()) entry.value = entry.init();
    this.faults = [];
    this.log.length = 0;
    this.servedDist = this.options.dist;
    for (const hook of this.resetHooks) hook();
    this.stateFile?.forget();
    this.stateFile?.scheduleSave(() => this.keptStores());
  }

  addFault(fault: Fault): void {
    this.faults.push({ ...fault });
  }

  async listen(): Promise<void> {
    await new Promise<void>((resolve, reject) => {
      this.server.once("error", reject);
      this.server.listen(this.options.port ?? 0, this.host, () => resolve());
    });
    this.port = (this.server.address() as AddressInfo).port;
  }

  async close(): Promise<void> {
    this.stateFile?.saveNow(this.keptStores());
    this.server.closeAllConnections();
    await new Promise<void>((resolve) => this.server.close(() => resolve()));
  }

  private match(method: string, path: string): { route: Route; params: Record<string, string> } | null {
    const parts = path.split("/");
    for (const route of this.routes) {
      if (route.method !== method || route.parts.length !== parts.length) continue;
      const params: Record<string, string> = {};
      let ok = true;
      for (let i = 0; i < parts.length; i++) {
        const p = route.parts[i]!;
        if (p.startsWith(":")) {
          try {
            params[p.slice(1)] = decodeURIComponent(parts[i]!);
          } catch {
            ok = false;
            break;
          }
        } else if (p !== parts[i]) {
          ok = false;
          break;
        }
      }
      if (ok) return { route, params };
    }
    return null;
  }

  private takeFault(method: string, route: string | null, path: string): Fault | null {
    const i = this.faults.findIndex(
      (f) => (!f.method || f.method.toUpperCase() === method) && (f.path === path || (route !== null && f.path === route)),
    );
    if (i < 0) return null;
    const fault = this.faults[i]!;
    fault.count -= 1;
    if (fault.count <= 0) this.faults.splice(i, 1);
    return fault;
  }

  private cors(req: http.IncomingMessage, res: http.ServerResponse): void {
    const origin = req.headers.origin;
    if (!origin) return;
    const allowed =
      origin === SHELL_ORIGIN || isLoopbackOrigin(origin) || (this.options.corsOrigins ?? []).includes(origin);
    res.setHeader("Vary", "Origin");
    if (!allowed) return;
    res.setHeader("Access-Control-Allow-Origin", origin);
    res.setHeader("Access-Control-Allow-Credentials", "true");
    res.setHeader("Access-Control-Expose-Headers", "Retry-After, X-Request-Id");
  }

  private async handle(req: http.IncomingMessage, res: http.ServerResponse): Promise<void> {
    const method = (req.method ?? "GET").toUpperCase();
    const url = new URL(req.url ?? "/", this.origin);
    this.cors(req, res);

    if (method === "OPTIONS") {
      res.writeHead(204, {
        "Access-Control-Allow-Methods": "GET, POST, PUT, PATCH, DELETE, OPTIONS",
        "Access-Control-Allow-Headers":
          req.headers["access-control-request-headers"] ?? "authorization, content-type, apikey, x-client-info",
        "Access-Control-Max-Age": "600",
      });
      res.end();
      return;
    }

    const rawBytes = await readBody(req);
    const rawBody = rawBytes.toString("utf8");
    const found = this.match(method, url.pathname);
    const isControl = url.pathname.startsWith("/__control/");
    const entry: LogEntry = {
      at: Date.now(),
      method,
      path: url.pathname,
      query: url.search,
      route: found?.route.pattern ?? null,
      status: null,
      fault: null,
      authorization: typeof req.headers.authorization === "string",
    };
    if (rawBody) entry.body = parseJson(rawBody);
    if (!isControl) this.log.push(entry);
    res.on("finish", () => {
      entry.status = res.statusCode;
    });

    if (!found) {
      if (method === "GET" && this.servedDist && !url.pathname.startsWith("/v1/") && !isControl) {
        await serveStatic(req, res, url, {
          dist: this.servedDist,
          ...this.options.staticOptions,
          transformHtml: (html) => this.htmlTransforms.reduce((text, transform) => transform(text), html),
        });
        return;
      }
      sendJson(res, 404, { error: { code: "NOT_FOUND", message: `No route for ${method} ${url.pathname}` } });
      return;
    }

    const fault = isControl ? null : this.takeFault(method, found.route.pattern, url.pathname);
    if (fault) entry.fault = fault.kind;
    if (fault?.kind === "delay") await sleep(fault.delayMs ?? 1000);
    if (fault?.kind === "drop") {
      req.socket.destroy();
      return;
    }
    if (fault?.kind === "status") {
      const status = fault.status ?? 503;
      sendJson(res, status, fault.body ?? { error: { code: `HTTP_${status}`, message: "Injected failure" } }, fault.headers);
      return;
    }

    const lost = fault?.kind === "lost";
    const garbled = fault?.kind === "garble";
    const auth = req.headers.authorization;
    const ctx: Ctx = {
      req,
      res,
      method,
      url,
      params: found.params,
      app: this,
      rawBody,
      rawBytes,
      body: rawBody ? parseJson(rawBody) : undefined,
      bearer: typeof auth === "string" && auth.startsWith("Bearer ") ? auth.slice(7) : null,
      answerLost: lost,
      send(status, body, headers) {
        if (lost) {
          // The work is done and stored; the client never hears about it.
          req.socket.destroy();
          return;
        }
        if (garbled) {
          const text = JSON.stringify(body);
          res.writeHead(status, { "content-type": "application/json; charset=utf-8", "cache-control": "no-store", ...headers });
          res.end(text.slice(0, Math.floor(text.length / 2)));
          return;
        }
        sendJson(res, status, body, headers);
      },
      ok(data, meta, status = 200) {
        this.send(status, meta ? { data, meta } : { data });
      },
      fail(status, code, message, details, headers) {
        const error: Record<string, unknown> = { code, message };
        if (details !== undefined) error.details = details;
        this.send(status, { error }, headers);
      },
      failBare(status, code, headers) {
        this.send(status, { error: code }, headers);
      },
    };
    await found.route.handler(ctx);
  }

  private registerControls(): void {
    this.route("POST", "/__control/reset", (ctx) => {
      this.reset();
      ctx.send(200, { ok: true });
    });
    this.route("POST", "/__control/fail", (ctx) => {
      const f = ctx.body as Partial<Fault> | undefined;
      if (!f || typeof f.path !== "string" || !f.kind) {
        ctx.send(400, { error: "fault needs path and kind" });
        return;
      }
      this.addFault({ count: 1, ...f } as Fault);
      ctx.send(200, { ok: true });
    });
    // The faults still waiting for a request, and a way to call them all off (the
    // rest of the stand-in's state stays, unlike a reset).
    this.route("GET", "/__control/fail", (ctx) => ctx.send(200, { pending: this.faults }));
    this.route("DELETE", "/__control/fail", (ctx) => {
      const cleared = this.faults.length;
      this.faults = [];
      ctx.send(200, { cleared });
    });
    this.route("GET", "/__control/log", (ctx) => ctx.send(200, { entries: this.log }));
    // Simulates a deploy: serve another of the builds named at start ("default": the first one).
    this.route("POST", "/__control/build", (ctx) => {
      const name = (ctx.body as { name?: unknown } | undefined)?.name;
      const builds: Record<string, string | undefined> = { default: this.options.dist, ...this.options.builds };
      const folder = typeof name === "string" && Object.prototype.hasOwnProperty.call(builds, name) ? builds[name] : undefined;
      if (!folder) {
        ctx.send(400, { error: `unknown build; known: ${Object.keys(builds).join(", ")}` });
        return;
      }
      this.servedDist = folder;
      ctx.send(200, { ok: true, name });
    });
    this.route("DELETE", "/__control/log", (ctx) => {
      this.log.length = 0;
      ctx.send(200, { ok: true });
    });
  }
}

export function sendJson(
  res: http.ServerResponse,
  status: number,
  body: unknown,
  headers: Record<string, string> = {},
): void {
  res.writeHead(status, { "content-type": "application/json; charset=utf-8", "cache-control": "no-store", ...headers });
  res.end(JSON.stringify(body));
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value) && !(value instanceof Map) && !(value instanceof Set);
}

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

function readBody(req: http.IncomingMessage): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    req.on("data", (c: Buffer) => chunks.push(c));
    req.on("end", () => resolve(Buffer.concat(chunks)));
    req.on("error", reject);
  });
}

export function sleep(ms: number): Promise<void> {
  return new Promise((r) => setTimeout(r, ms));
}
