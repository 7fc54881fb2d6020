// React's lazy() suspends on its first render even when its code arrived long before
// (a start-up prefetch, an idle preload), and React reveals a suspended boundary's
// content no sooner than 300 ms after its fallback appeared. On a start that fetched
// every chunk ahead, each lazy step still cost a fallback frame and that wait.
import { createElement, lazy, useSyncExternalStore, type ComponentType } from "react";

export type PreloadableLazy<P extends object> = ComponentType<P> & {
  /** Fetches the code now; once it has arrived, the component renders without suspending. */
  preload(): Promise<ComponentType<P>>;
  /** Whether the code is here. */
  loaded(): boolean;
  /** Called once, when the code arrives. */
  subscribe(listener: () => void): () => void;
};

/**
 * A lazily loaded component that renders in the same pass once its code is here.
 * `load` is how a render fetches it; `prefetch` (default `load`) how `preload` does.
 */
export function preloadableLazy<P extends object>(
  load: () => Promise<ComponentType<P>>,
  prefetch: () => Promise<ComponentType<P>> = load,
): PreloadableLazy<P> {
  let ready: ComponentType<P> | null = null;
  const listeners = new Set<() => void>();
  // The first component to arrive stays: a later load never swaps the type under a mounted tree.
  const take = (component: ComponentType<P>) => {
    if (ready) return ready;
    ready = component;
    for (const listener of [...listeners]) listener();
    return ready;
  };
  const Lazy = lazy(async () => ({ default: take(await load()) }));
  function Preloadable(props: P) {
    return createElement((ready ?? Lazy) as ComponentType<P>, props);
  }
  return Object.assign(Preloadable, {
    preload: () => prefetch().then(take),
    loaded: () => ready !== null,
    subscribe: (listener: () => void) => {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  });
}

/**
 * For the component that holds the Suspense boundary around `component`: re-renders
 * it as an ordinary update the moment the code arrives, so the page replaces its
 * placeholder at once instead of at React's next paced reveal.
 */
export function useShowWhenLoaded(component: Pick<PreloadableLazy<object>, "loaded" | "subscribe">): void {
  useSyncExternalStore(component.subscribe, component.loaded, component.loaded);
}
