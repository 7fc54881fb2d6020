// How an area of the product plugs into the app: its routes, and the parts it adds
// to the signed-in layout (right-panel modules, components mounted once, fillings of
// the layout's slots). Each area declares one feature in its `feature.ts`; the app
// collects them in one list. Routes are cheap (their pages load lazily); the layout
// parts load with the signed-in layout, so nothing here grows the entry chunk.
import type { ComponentType } from "react";
import type { ApiPathRules } from "../api/pathRules.ts";
import type { PageFlag } from "../flags/moduleFlags.ts";
import type { ModuleDefinition } from "./defineModule.ts";

/** A lazily loaded page: the loader's text names its module (stale-chunk recovery reads it). */
export type PageLoader = () => Promise<ComponentType>;

/**
 * Where a route sits: "public" at the top with no guard, "signed-in" at the top behind
 * the access guard, "app" inside the signed-in layout, "dashboard" inside the layout's
 * list pages.
 */
export type RoutePlace = "public" | "signed-in" | "app" | "dashboard";

interface RouteBase {
  /** Absolute path ("/documents/:documentId"). */
  path: string;
  place: RoutePlace;
  /** The page flag that gates it: "off" sends the user home, "under_construction" shows the placeholder. */
  flag?: PageFlag;
  /**
   * The page draws nothing in its own place (a layout slot shows it, with its own loading
   * state): no placeholder there while its code loads, which would sit over the slot.
   */
  shownInSlot?: boolean;
}

export type RouteDefinition =
  | (RouteBase & {
      page: PageLoader;
      /** What shows while the page's code loads: a skeleton in the page's shape, else a full-screen spinner. */
      loading?: { variant: "list" | "grid"; storageKey?: string };
    })
  /** A page whose code does not exist yet: the not-built page names it. */
  | (RouteBase & { notBuilt: string; loading?: { variant: "list" | "grid"; storageKey?: string } })
  /** An old or alternative address; `:name` segments of `to` take the route's params. */
  | (RouteBase & { redirectTo: string; fragment?: "drop" | "keep" | "withoutD" });

/** The named places of the signed-in layout that features fill. */
export type SlotName =
  /** Under the sidebar's navigation, above the account menu. */
  | "sidebarFooter"
  /** At the foot of the narrow navigation rail (sidebar closed), above the account menu. */
  | "navRail"
  /** The top bar's right-hand group, before the page's own actions. */
  | "topBar"
  /** Above the page content, below the top bar: notices such as a trial ending. */
  | "banner"
  /** The top bar's middle: the workspace's tab strip. */
  | "topBarMiddle"
  /** The main area after the page: the workspace, whose open tabs outlive route changes between them. */
  | "workspace";

export interface FeatureLayout {
  /** Right-panel tools. */
  modules?: readonly ModuleDefinition[];
  /** Components mounted once while the signed-in layout shows (a feature's dialogs). */
  mounts?: readonly ComponentType[];
  /** Components shown in the layout's slots, in the order of the features list. */
  slots?: Partial<Record<SlotName, readonly ComponentType[]>>;
}

export interface FeatureDefinition {
  id: string;
  routes?: readonly RouteDefinition[];
  /** What the API client must know of the feature's server paths. */
  api?: ApiPathRules;
  /** Work that runs while the app runs, from its first render; returns its stop. Keep it small: it is in the entry chunk. */
  start?: () => () => void;
  /** The feature's parts of the signed-in layout, loaded with the layout. */
  layout?: () => Promise<{ default: FeatureLayout }>;
}

export function defineFeature<const F extends FeatureDefinition>(feature: F): F {
  return feature;
}

export function defineLayout(layout: FeatureLayout): FeatureLayout {
  return layout;
}
