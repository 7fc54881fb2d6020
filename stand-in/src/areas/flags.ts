// Module flags and the runtime configuration, as the server answers them, plus test
// controls to change them while a page is open.
import type { StandIn } from "../standin.ts";
import { userModuleOverrides } from "./account.ts";
import { userOfToken } from "./identity.ts";
import { RUNTIME_CONFIG_DEFAULTS } from "../../../web/src/core/flags/runtimeConfigDefaults.ts";

type Answer = Record<string, unknown>;

interface FlagsState {
  /** Module flags for every plan. */
  modules: Answer;
  /** Per-plan overrides on top of `modules`. */
  byPlan: Record<string, Answer>;
  runtime: Answer;
  /** Bumped on every change (the value a server would put in "kestro_module_cfg_rev"). */
  revision: number;
}

const PLANS = ["free", "spark", "pro", "max"];

function initialRuntime(): Answer {
  // The stand-in plays Zotero and Mendeley, so their integration is on.
  return { ...RUNTIME_CONFIG_DEFAULTS, enabledTemplateIds: [], referenceManagersEnabled: true, customSkillsEnabled: true };
}

function isRecord(value: unknown): value is Answer {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

export function flagsState(app: StandIn): FlagsState {
  return app.store<FlagsState>("flags", () => ({ modules: {}, byPlan: {}, runtime: initialRuntime(), revision: 1 }));
}

export function registerFlags(app: StandIn): void {
  app.route("GET", "/v1/config/modules", (ctx) => {
    const state = flagsState(app);
    const plan = ctx.url.searchParams.get("plan") ?? "free";
    // A signed-in writer's hidden modules read as off for them.
    const user = userOfToken(app, ctx.bearer);
    const hidden = user ? userModuleOverrides(app, user.profile.id) : {};
    ctx.ok({ ...state.modules, ...(PLANS.includes(plan) ? state.byPlan[plan] : {}), ...hidden });
  });

  app.route("GET", "/v1/config/runtime", (ctx) => ctx.ok(flagsState(app).runtime));

  // Body: {modules?, plan?, runtime?, replace?}. Module flags merge into the answer of
  // every plan, or of `plan` only; `replace` starts from an empty answer (modules) or
  // the defaults (runtime) instead of merging.
  app.route("POST", "/__control/flags", (ctx) => {
    const body = ctx.body;
    if (!isRecord(body)) {
      ctx.send(400, { error: "body must be an object" });
      return;
    }
    const state = flagsState(app);
    const replace = body.replace === true;
    if (body.modules !== undefined) {
      if (!isRecord(body.modules)) {
        ctx.send(400, { error: "modules must be an object" });
        return;
      }
      if (typeof body.plan === "string") {
        if (!PLANS.includes(body.plan)) {
          ctx.send(400, { error: `plan must be one of ${PLANS.join(", ")}` });
          return;
        }
        state.byPlan[body.plan] = { ...(replace ? {} : state.byPlan[body.plan]), ...body.modules };
      } else {
        state.modules = { ...(replace ? {} : state.modules), ...body.modules };
      }
    }
    if (body.runtime !== undefined) {
      if (!isRecord(body.runtime)) {
        ctx.send(400, { error: "runtime must be an object" });
        return;
      }
      state.runtime = { ...(replace ? initialRuntime() : state.runtime), ...body.runtime };
    }
    state.revision += 1;
    ctx.send(200, { modules: state.modules, byPlan: state.byPlan, runtime: state.runtime, revision: state.revision });
  });
}
