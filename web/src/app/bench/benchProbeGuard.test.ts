import { describe, expect, it } from "vitest";
import type { OutputBundle } from "rollup";
import { benchProbe, probeTraces } from "./benchProbeGuard.ts";

function chunk(code: string, moduleIds: string[]) {
  return { type: "chunk", code, moduleIds } as unknown as OutputBundle[string];
}

function runGuard(enabled: boolean, bundle: OutputBundle): string | null {
  const plugin = benchProbe(enabled);
  let failure: string | null = null;
  const context = {
    error: (message: string) => {
      failure = message;
      throw new Error(message);
    },
  };
  const hook = plugin.generateBundle as (this: typeof context, options: unknown, bundle: OutputBundle) => void;
  try {
    hook.call(context, {}, bundle);
  } catch {
    // the failure is recorded
  }
  return failure;
}

describe("benchmark probe guard", () => {
  it("names each output file that holds the probe's module or marker", () => {
    expect(
      probeTraces({
        "assets/index.js": 'import("./writerBenchProbe-x1.js")',
        "assets/other.js": 'dispatchEvent(new CustomEvent("kestro:testlog",{detail:`kestro-bench-probe keys ${s}`}))',
        "assets/clean.js": "console.log('kestro')",
      }),
    ).toEqual(["assets/index.js (writerBenchProbe)", "assets/other.js (kestro-bench-probe)"]);
  });

  it("fails a build without the flag that still bundles the probe, and lets the benchmark's build through", () => {
    const leaked = {
      "assets/index.js": chunk("export{}", ["/repo/web/src/main.tsx"]),
      "assets/probe.js": chunk("export{}", ["/repo/web/src/app/bench/writerBenchProbe.ts"]),
    } as unknown as OutputBundle;
    expect(runGuard(false, leaked)).toMatch(/assets\/probe\.js/);
    expect(runGuard(true, leaked)).toBeNull();
    const clean = { "assets/index.js": chunk("export{}", ["/repo/web/src/main.tsx"]) } as unknown as OutputBundle;
    expect(runGuard(false, clean)).toBeNull();
  });

  it("defines the flag for the code as the build asks", () => {
    const config = (enabled: boolean) => (benchProbe(enabled).config as () => { define: Record<string, string> })();
    expect(config(false).define).toEqual({ __KESTRO_BENCH_PROBE__: "false" });
    expect(config(true).define).toEqual({ __KESTRO_BENCH_PROBE__: "true" });
  });
});
