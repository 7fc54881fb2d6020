// The layout's named places that features fill, and the components features mount
// once. Each filling sits in its own error boundary: one failing feature leaves the
// layout and the others standing.
import { createContext, Suspense, useContext, type ReactNode } from "react";
import type { SlotName } from "../../core/features/defineFeature.ts";
import { ErrorBoundary } from "../ErrorBoundary.tsx";
import type { LayoutParts } from "./featureLayouts.ts";

const PartsContext = createContext<LayoutParts>({ modules: [], mounts: [], slots: { sidebarFooter: [], navRail: [], topBar: [], banner: [], topBarMiddle: [], workspace: [] } });

export function LayoutPartsProvider({ parts, children }: { parts: LayoutParts; children: ReactNode }) {
  return <PartsContext.Provider value={parts}>{children}</PartsContext.Provider>;
}

export function Slot({ name }: { name: SlotName }) {
  const fillings = useContext(PartsContext).slots[name];
  return fillings.map((Filling, i) => (
    <ErrorBoundary key={i} scope={`slot:${name}`} fallback={null}>
      <Suspense fallback={null}>
        <Filling />
      </Suspense>
    </ErrorBoundary>
  ));
}

export function Mounts() {
  const { mounts } = useContext(PartsContext);
  return mounts.map((Mounted, i) => (
    <ErrorBoundary key={i} scope="layout-mount" fallback={null}>
      <Suspense fallback={null}>
        <Mounted />
      </Suspense>
    </ErrorBoundary>
  ));
}
