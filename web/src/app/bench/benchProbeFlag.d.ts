/** True only in the desktop writer benchmark's own build (KESTRO_BENCH_PROBE=1); see benchProbeGuard.ts. */
declare const __KESTRO_BENCH_PROBE__: boolean;
