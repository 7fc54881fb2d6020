// The writer's preferences: one record in local storage, "kestro-ui" as
// {state, version}, that every feature shares. A feature declares its preferences
// once, each with its type, default and a tolerant restore, and gets a small store;
// the record keeps fields no loaded feature declares (a feature not loaded yet, an
// older or newer build) exactly as they were. A damaged field falls back alone.
// Writes happen only when a declared field changes. Storage failures (private mode,
// quota, the desktop shell refusing storage) leave the preferences in memory.
import { create, type StoreApi, type UseBoundStore } from "zustand";

export const PREFERENCES_KEY = "kestro-ui";
export const PREFERENCES_VERSION = 1;

export interface Preference<T> {
  fallback(): T;
  /** The value from what is stored; `fallback` for anything not of the right shape. */
  restore(stored: unknown, fallback: T): T;
}

type Values<S> = { [K in keyof S]: S[K] extends Preference<infer T> ? T : never };

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

const lazy = <T,>(value: T | (() => T)) => (typeof value === "function" ? (value as () => T) : () => value);

/** The kinds of preference; `custom` for a shape of its own. */
export const pref = {
  boolean(fallback: boolean): Preference<boolean> {
    return { fallback: () => fallback, restore: (stored, f) => (typeof stored === "boolean" ? stored : f) };
  },
  oneOf<const T extends string>(values: readonly T[], fallback: T | (() => T)): Preference<T> {
    return {
      fallback: lazy(fallback),
      restore: (stored, f) => (typeof stored === "string" && (values as readonly string[]).includes(stored) ? (stored as T) : f),
    };
  },
  /** A finite number, or null for "not chosen". */
  numberOrNull(): Preference<number | null> {
    return { fallback: () => null, restore: (stored) => (typeof stored === "number" && Number.isFinite(stored) ? stored : null) };
  },
  /** A record of booleans over known keys: each stored key that is known and boolean wins. */
  switches<const K extends string>(fallback: Record<K, boolean>): Preference<Record<K, boolean>> {
    return {
      fallback: () => ({ ...fallback }),
      restore: (stored, f) => {
        const out = { ...f };
        if (isRecord(stored)) for (const key of Object.keys(out) as K[]) if (typeof stored[key] === "boolean") out[key] = stored[key];
        return out;
      },
    };
  },
  /** A list of distinct strings. */
  stringSet(): Preference<string[]> {
    return {
      fallback: () => [],
      restore: (stored) => (Array.isArray(stored) ? [...new Set(stored.filter((s): s is string => typeof s === "string"))] : []),
    };
  },
  custom<T>(fallback: T | (() => T), restore: (stored: unknown, fallback: T) => T): Preference<T> {
    return { fallback: lazy(fallback), restore };
  },
};

/** Stored record of an older version -> the current version's record. */
export function migratePreferences(state: Record<string, unknown>, version: number): Record<string, unknown> {
  const next = { ...state };
  if (version < 1 && next.pdfTheme === "dark") next.pdfTheme = "auto";
  return next;
}

// The record as last read or written; read once per page.
let record: Record<string, unknown> | null = null;
let lastWritten: string | null = null;

function storedRecord(): Record<string, unknown> {
  if (record) return record;
  record = {};
  try {
    const raw = localStorage.getItem(PREFERENCES_KEY);
    lastWritten = raw;
    const parsed: unknown = raw === null ? null : JSON.parse(raw);
    if (isRecord(parsed) && isRecord(parsed.state)) {
      const version = typeof parsed.version === "number" ? parsed.version : 0;
      record = migratePreferences(parsed.state, version);
    }
  } catch {
    // Unreadable or damaged: defaults now, replaced by the next write.
  }
  return record;
}

function writeRecord(fields: Record<string, unknown>): void {
  record = { ...storedRecord(), ...fields };
  const raw = JSON.stringify({ state: record, version: PREFERENCES_VERSION });
  if (raw === lastWritten) return;
  lastWritten = raw;
  try {
    localStorage.setItem(PREFERENCES_KEY, raw);
  } catch {
    // Ignored: see above.
  }
}

export interface PreferenceGroup<S extends Record<string, Preference<unknown>>> {
  readonly names: readonly (keyof S & string)[];
  defaults(): Values<S>;
  /** The stored values, field by field over the defaults. */
  restored(): Values<S>;
  /** Keeps the group's fields of `store` in the record from now on. */
  persistFrom<T extends Values<S>>(store: StoreApi<T>): () => void;
}

export function definePreferences<const S extends Record<string, Preference<unknown>>>(schema: S): PreferenceGroup<S> {
  const names = Object.keys(schema) as (keyof S & string)[];
  const defaults = () => Object.fromEntries(names.map((n) => [n, schema[n]!.fallback()])) as Values<S>;
  const pick = (state: Values<S>) => Object.fromEntries(names.map((n) => [n, state[n]]));
  return {
    names,
    defaults,
    restored() {
      const stored = storedRecord();
      return Object.fromEntries(
        names.map((n) => {
          const preference = schema[n]!;
          return [n, Object.prototype.hasOwnProperty.call(stored, n) ? preference.restore(stored[n], preference.fallback()) : preference.fallback()];
        }),
      ) as Values<S>;
    },
    persistFrom(store) {
      return store.subscribe((state, previous) => {
        if (names.some((n) => state[n] !== previous[n])) writeRecord(pick(state));
      });
    },
  };
}

export type PreferenceStore<S extends Record<string, Preference<unknown>>> = UseBoundStore<
  StoreApi<Values<S> & { set<K extends keyof S & string>(name: K, value: Values<S>[K]): void }>
>;

/** A store holding only preferences: the restored values and `set(name, value)`. */
export function createPreferenceStore<const S extends Record<string, Preference<unknown>>>(schema: S): PreferenceStore<S> {
  const group = definePreferences(schema);
  const store = create<Values<S> & { set<K extends keyof S & string>(name: K, value: Values<S>[K]): void }>()((set) => ({
    ...group.restored(),
    set: (name, value) => set({ [name]: value } as never),
  }));
  group.persistFrom(store as unknown as StoreApi<Values<S>>);
  return store;
}

/** Forgets the record read so far, as a new page load would. For tests. */
export function reloadPreferencesForTests(): void {
  record = null;
  lastWritten = null;
}
