// Counts that areas pin to their navigation entries (the vocabulary's due cards). An
// area registers a component for a navigation id; the sidebar and the rail render it
// beside the entry, so the layout needs to know nothing of the area.
import type { ComponentType } from "react";
import { create } from "zustand";

const navBadgeStore = create<{ badges: Readonly<Record<string, ComponentType>> }>()(() => ({ badges: {} }));

export function registerNavBadge(navId: string, Component: ComponentType): void {
  navBadgeStore.setState((s) => ({ badges: { ...s.badges, [navId]: Component } }));
}

export function NavBadge({ navId }: { navId: string }) {
  const Component = navBadgeStore((s) => s.badges[navId]);
  return Component ? <Component /> : null;
}
