// Build step: the benchmark probe (writerBenchProbe.ts) exists only in builds made
// with KESTRO_BENCH_PROBE=1. Every other build defines the flag false, which drops the
// probe's import; this check fails such a build if any output file still holds the
// probe's module or its report marker, so the shipped app can never reach it.
import type { Plugin } from "vite";

export const BENCH_PROBE_FLAG = "__KESTRO_BENCH_PROBE__";
const TRACES = ["kestro-bench-probe", "writerBenchProbe"];

/** The output files (name -> text) that hold a trace of the probe, with the trace found. */
export function probeTraces(files: Record<string, string>): string[] {
  const found: string[] = [];
  for (const [name, text] of Object.entries(files)) {
    const trace = TRACES.find((t) => text.includes(t));
    if (trace) found.push(`${name} (${trace})`);
  }
  return found;
}

export function benchProbe(enabled: boolean): Plugin {
  return {
    name: "kestro-bench-probe",
    config: () => ({ define: { [BENCH_PROBE_FLAG]: JSON.stringify(enabled) } }),
    generateBundle(_options, bundle) {
      if (enabled) return;
      const files: Record<string, string> = {};
      for (const [name, output] of Object.entries(bundle)) {
        if (output.type === "chunk") files[name] = `${output.code}\n${output.moduleIds.join("\n")}`;
        else files[name] = typeof output.source === "string" ? output.source : new TextDecoder().decode(output.source);
      }
      const traces = probeTraces(files);
      if (traces.length > 0) this.error(`the benchmark probe leaked into a build without KESTRO_BENCH_PROBE=1: ${traces.join(", ")}`);
    },
  };
}
