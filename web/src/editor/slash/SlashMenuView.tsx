// The slash menu on screen: anchored under the "/", listing the commands the store
// offers. It never takes focus: the editor keeps the caret and the menu's keys.
import { useEffect, useMemo } from "react";
import { createPortal } from "react-dom";
import type { Editor } from "@tiptap/core";
import { useQuery } from "@tanstack/react-query";
import { useStore } from "zustand";
import { useT } from "../../core/i18n/useT.ts";
import { useToolFlags } from "../../core/flags/hooks.ts";
import { apiClient, type Envelope } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { FLAGGED_SLASH_KEYS, slashCatalogue } from "./builtinCommands.ts";
import { slashSections, type TemplateSummary } from "./slashCommands.ts";
import { isOffered, labelOf, runSlashCommandAt, slashMenuStore } from "./slashMenu.ts";

const TEMPLATES_FRESH_MS = 10 * 60 * 1000;

/** The template catalogue, read once for the slash menu and the draft wizard alike. */
export async function fetchTemplates(): Promise<TemplateSummary[]> {
  const { data } = await apiClient.get<Envelope<unknown>>(apiEndpoints.templates.root);
  const raw = (data as { data?: unknown }).data;
  const list = Array.isArray(raw) ? raw : Array.isArray((raw as { items?: unknown })?.items) ? (raw as { items: unknown[] }).items : [];
  return list.flatMap((item) => {
    const r = item as Record<string, unknown>;
    if (typeof r.id !== "string" || typeof r.name !== "string") return [];
    return [{ id: r.id, name: r.name, category: typeof r.category === "string" ? r.category : null, subcategory: typeof r.subcategory === "string" ? r.subcategory : null }];
  });
}

/** Keeps the store's commands in step with the module flags and the template catalogue. */
function useSlashCatalogue(active: boolean) {
  const { flags } = useToolFlags(FLAGGED_SLASH_KEYS);
  const templates = useQuery({ queryKey: queryKeys.templates.all, queryFn: fetchTemplates, staleTime: TEMPLATES_FRESH_MS, enabled: active });
  const off = FLAGGED_SLASH_KEYS.filter((k) => flags[k] === "off").join(",");
  const list = templates.data;
  useEffect(() => {
    slashMenuStore.setState({ commands: slashCatalogue(off ? off.split(",") : [], list ?? []) });
  }, [off, list]);
}

const GROUP_TITLES: Record<string, string> = { blocks: "editor.slash.group.blocks", modules: "editor.slash.group.tools", templates: "editor.slash.group.templates" };
const SCOPE_TITLES: Record<string, string> = {
  suggested: "editor.slash.scope.suggested",
  editor: "editor.slash.scope.editor",
  tools: "editor.slash.scope.tools",
  templates: "editor.slash.scope.templates",
};

export function SlashMenuView({ editor }: { editor: Editor | null }) {
  const t = useT();
  const state = useStore(slashMenuStore);
  const mine = state.editor === editor && editor !== null && state.trigger !== null;
  useSlashCatalogue(mine);
  const sections = useMemo(
    () => (mine ? slashSections(state.commands, state.trigger!.query, state.scope, labelOf, (c) => isOffered(c, editor)) : []),
    [mine, state.commands, state.trigger, state.scope, editor],
  );
  if (!mine || !editor || editor.isDestroyed) return null;
  let coords: { left: number; bottom: number };
  try {
    coords = editor.view.coordsAtPos(state.trigger!.from);
  } catch {
    return null;
  }
  let index = -1;
  const query = state.trigger!.query;
  return createPortal(
    <div
      className="kestro-slash-menu"
      role="listbox"
      aria-label={t("editor.slash.menu_label")}
      style={{ position: "fixed", left: coords.left, top: coords.bottom + 6 }}
      onMouseDown={(e) => e.preventDefault()}
    >
      {query === "" ? (
        <div className="kestro-slash-menu__scopes" role="tablist">
          {Object.entries(SCOPE_TITLES).map(([scope, key]) => (
            <span key={scope} role="tab" aria-selected={state.scope === scope} className="kestro-slash-menu__scope" data-active={state.scope === scope ? "" : undefined}>
              {t(key)}
            </span>
          ))}
        </div>
      ) : null}
      {sections.length === 0 ? <p className="kestro-slash-menu__empty">{t(query === "" ? "editor.slash.empty" : "editor.slash.no_match")}</p> : null}
      {sections.map((section) => (
        <div key={section.group} className="kestro-slash-menu__group">
          {section.group !== "results" ? <p className="kestro-slash-menu__title">{t(GROUP_TITLES[section.group] ?? section.group)}</p> : null}
          {section.commands.map((c) => {
            index += 1;
            const i = index;
            const reason = c.unavailableReason?.() ?? null;
            return (
              <div
                key={c.key}
                role="option"
                aria-selected={state.highlight === i}
                aria-disabled={reason ? true : undefined}
                data-slash-key={c.key}
                className="kestro-slash-menu__item"
                title={reason ?? undefined}
                onMouseEnter={() => slashMenuStore.setState({ highlight: i })}
                onMouseDown={(e) => {
                  e.preventDefault();
                  if (state.trigger) runSlashCommandAt(editor, c, state.trigger);
                }}
              >
                <span className="kestro-slash-menu__label">{labelOf(c)}</span>
                <span className="kestro-slash-menu__hint">{reason ?? (c.literal ? c.hint : t(c.hint, c.hintParams?.()))}</span>
              </div>
            );
          })}
        </div>
      ))}
    </div>,
    document.body,
  );
}
