// Where the meters sit in the layout: the sidebar's plan corner (the usage summary on
// phones, else the upgrade button), the ring on the narrow rail, and the word meter
// in the top bar away from document pages, whose top bar holds their own controls.
import { useSyncExternalStore } from "react";
import { useLocation } from "react-router";
import { SidebarUpgradeButton, SidebarUsageFooter, TierBoostBadge } from "./SidebarFooter.tsx";
import { UsageRingButton } from "./UsagePopover.tsx";
import { WordMeter } from "./WordMeter.tsx";

const PHONE = "(max-width: 640px)";

function usePhone(): boolean {
  return useSyncExternalStore(
    (changed) => {
      const query = window.matchMedia?.(PHONE);
      query?.addEventListener("change", changed);
      return () => query?.removeEventListener("change", changed);
    },
    () => window.matchMedia?.(PHONE).matches ?? false,
  );
}

export function SidebarPlanCorner() {
  const phone = usePhone();
  return (
    <>
      <TierBoostBadge />
      {phone ? <SidebarUsageFooter /> : <SidebarUpgradeButton />}
    </>
  );
}

export function NavRailUsage() {
  return <UsageRingButton side="right" />;
}

/** Document and certificate pages use the top bar for their own controls. */
export function pageOwnsTopBar(pathname: string): boolean {
  if (pathname === "/documents/new") return false;
  return /^\/(documents|certificates)\/[^/]+/.test(pathname);
}

export function TopBarMeter() {
  const { pathname } = useLocation();
  return pageOwnsTopBar(pathname) ? null : <WordMeter />;
}
