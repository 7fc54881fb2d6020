// The command palette: one dialog with two modes, commands (with recents) and
// documents (server search, recent documents). Every way out (Escape, a click outside,
// running a command, opening a hit) goes through `commandPalette.close`, so the open
// flag never outlives the dialog and the next document gets the caret.
import { useQuery } from "@tanstack/react-query";
import { Command } from "cmdk";
import { Dialog } from "radix-ui";
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useNavigate } from "react-router";
import { useShallow } from "zustand/react/shallow";
import { openSettingsModal } from "../../account/index.ts";
import { openUpgradeModal } from "../../billing/index.ts";
import { apiClient, type Envelope } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { trackEvent } from "../../core/analytics/analytics.ts";
import { documentListItemSchema, type DocumentListItem } from "../../core/documents/documentTypes.ts";
import { recentDocuments } from "../../core/documents/documentsApi.ts";
import { fetchFolderTree, type FolderNode } from "../../core/documents/folders.ts";
import { useModuleFlags, useToolFlags } from "../../core/flags/hooks.ts";
import { useInterfaceLanguage, useT } from "../../core/i18n/useT.ts";
import { commandPalette } from "../../core/ui/commandPalette.ts";
import { hotkeyDisplayTokens } from "../../core/ui/hotkeys.ts";
import { hotkeyStore } from "../../core/ui/hotkeyStore.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { relativeTime } from "../../editor/chrome/timeFormat.ts";
import { editorStore } from "../../editor/editorStore.ts";
import { useBlockingOverlay } from "../../ui/blockingOverlays.ts";
import { listSources, sourcesKey, type ResearchSource } from "../../research/index.ts";
import { libraryMatches, libraryTarget } from "./libraryMatches.ts";
import { Highlighted } from "./highlight.tsx";
import { MODULE_OF_COMMAND, PALETTE_COMMANDS, providedTarget, useProvidedCommands, type PaletteCommand } from "./paletteCommands.ts";
import { commandFilterText, modeAfterTyping, rankCommands, readRecentCommands, recordRecentCommand, toggleMode, type PaletteMode } from "./ranking.ts";
import "./palette.css";
import { useDebounced } from "../../core/ui/useDebounced.ts";

const SEARCH_DEBOUNCE_MS = 300;
const MODULE_KEYS = ["templates", "grammar", "plagiarism", "inspector", "tags"];

interface SearchAnswer {
  items: DocumentListItem[];
  total: number;
}

async function searchDocuments(q: string, signal?: AbortSignal): Promise<SearchAnswer> {
  const { data } = await apiClient.get<Envelope<{ items?: unknown[]; total?: number }>>(apiEndpoints.documents.search, {
    params: { q, limit: 20 },
    signal,
  });
  const items = (data.data?.items ?? []).flatMap((item) => {
    const parsed = documentListItemSchema.safeParse(item);
    return parsed.success ? [parsed.data] : [];
  });
  return { items, total: typeof data.data?.total === "number" ? data.data.total : items.length };
}

function folderNames(tree: readonly FolderNode[] | undefined): Map<string, string> {
  const names = new Map<string, string>();
  const walk = (nodes: readonly FolderNode[]) => {
    for (const node of nodes) {
      names.set(node.id, node.name);
      walk(node.children);
    }
  };
  walk(tree ?? []);
  return names;
}

interface ShownCommand extends PaletteCommand {
  label: string;
  /** Why the command cannot run here, or null. */
  disabledReason: string | null;
}

export function CommandPalette() {
  const t = useT();
  const language = useInterfaceLanguage();
  const navigate = useNavigate();
  const { open, requestedMode } = commandPalette.store(useShallow((s) => ({ open: s.open, requestedMode: s.props?.mode ?? "commands" })));
  const [query, setQuery] = useState("");
  const [mode, setMode] = useState<PaletteMode>("commands");
  const [recents, setRecents] = useState(() => readRecentCommands());
  const keepFocus = useRef(false);
  const hasEditor = editorStore((s) => s.editorInstance !== null);
  const hotkeys = hotkeyStore((s) => s.hotkeys);
  const toolFlags = useToolFlags(MODULE_KEYS).flags;
  const pageFlags = useModuleFlags();
  const provided = useProvidedCommands();
  useBlockingOverlay(open);

  // Each opening starts afresh on the requested mode.
  useEffect(() => {
    if (!open) return;
    setQuery("");
    setMode(requestedMode);
    setRecents(readRecentCommands());
    keepFocus.current = false;
  }, [open, requestedMode]);

  const commands: ShownCommand[] = useMemo(
    () =>
      [...PALETTE_COMMANDS, ...provided.extra]
        .filter((c) => !c.module || toolFlags[c.module] !== "off")
        .map((c) => {
          let disabledReason: string | null = null;
          if (c.providedElsewhere && !provided.targets[c.id]) disabledReason = t(c.providedElsewhere.missingKey);
          else if (c.editorOnly && !hasEditor) disabledReason = t("command.open_document_hint");
          return { ...c, label: t(c.labelKey), disabledReason };
        }),
    [provided, toolFlags, hasEditor, t],
  );

  const filter = commandFilterText(query);
  const recentCommands = recents.flatMap((r) => commands.filter((c) => c.id === r.commandId));
  const otherCommands = commands.filter((c) => !recentCommands.includes(c));
  const ranked = filter ? rankCommands(commands, filter) : [];

  const trimmed = query.trim();
  const debounced = useDebounced(trimmed, SEARCH_DEBOUNCE_MS);
  const searching = mode === "documents" && debounced.length >= 2;
  const search = useQuery({
    queryKey: queryKeys.documents.search(debounced),
    queryFn: ({ signal }) => searchDocuments(debounced, signal),
    enabled: open && searching,
    staleTime: 10_000,
  });
  const recent = useQuery({ queryKey: queryKeys.documents.recent, queryFn: recentDocuments, enabled: open && mode === "documents", staleTime: 30_000 });
  const folders = useQuery({ queryKey: queryKeys.folders.tree, queryFn: fetchFolderTree, enabled: open && searching, staleTime: 30_000 });
  const names = useMemo(() => folderNames(folders.data), [folders.data]);
  // The library is matched here by title; the list is the one the library itself caches.
  const libraryOn = pageFlags.knowledge_base !== "off";
  const library = useQuery({
    queryKey: sourcesKey(),
    queryFn: ({ signal }) => listSources({}, signal),
    enabled: open && searching && libraryOn,
    staleTime: 30_000,
  });
  const libraryHits = libraryOn && searching ? libraryMatches(library.data ?? [], debounced) : [];

  // Focus goes back where it was (the caret in the text) unless a command moves on.
  const returnFocus = useRef<HTMLElement | null>(null);
  const close = (options: { keepFocus: boolean }) => {
    keepFocus.current = options.keepFocus;
    returnFocus.current = commandPalette.store.getState().returnFocus;
    commandPalette.close();
  };

  const run = (command: ShownCommand) => {
    if (command.disabledReason) return;
    setRecents(recordRecentCommand(command.id));
    if (command.id === "open_search") {
      setMode("documents");
      setQuery("");
      return;
    }
    close({ keepFocus: command.id !== "new_folder" });
    const module = MODULE_OF_COMMAND[command.id];
    if (module) return uiStore.getState().setRightPanel(module);
    switch (command.id) {
      case "new_document":
        return void navigate("/documents/new");
      case "new_folder":
        return void addNotification({ type: "info", title: t("command.new_folder_title"), message: t("command.new_folder_msg") });
      case "open_settings":
        return openSettingsModal("general");
      case "go_billing":
        return openUpgradeModal();
      default:
        providedTarget(command.id)?.();
    }
  };

  const openDocument = (id: string) => {
    close({ keepFocus: true });
    void navigate(`/documents/${encodeURIComponent(id)}`);
  };

  const openSource = (source: ResearchSource) => {
    close({ keepFocus: true });
    void navigate(libraryTarget(source));
  };

  const onQueryChange = (next: string) => {
    setQuery(next);
    setMode((m) => modeAfterTyping(next, m));
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Tab" || event.shiftKey || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    const next = toggleMode(query, mode);
    setMode(next.mode);
    setQuery(next.query);
  };

  const keysOf = (command: ShownCommand): string[] => {
    if (command.hotkey) return hotkeyDisplayTokens(hotkeys[command.hotkey] ?? "");
    return command.shortcut ? [...command.shortcut] : [];
  };

  const commandRow = (command: ShownCommand, recentTag: boolean) => {
    const Icon = command.icon;
    const keys = keysOf(command);
    return (
      <Command.Item
        key={command.id}
        value={`command:${command.id}`}
        disabled={command.disabledReason !== null}
        onSelect={() => run(command)}
        className="kp-item"
        data-command={command.id}
        title={command.disabledReason ?? undefined}
      >
        <Icon size={16} aria-hidden="true" className="kp-item__icon" />
        <span className="kp-item__label">
          {command.label}
          {command.disabledReason ? <span className="kp-item__hint">{command.disabledReason}</span> : null}
        </span>
        {recentTag ? <span className="kp-tag">{t("palette.recent_group")}</span> : null}
        {keys.length > 0 ? (
          <span className="kp-keys" aria-hidden="true">
            {keys.map((k, i) => (
              <kbd key={i}>{k}</kbd>
            ))}
          </span>
        ) : null}
      </Command.Item>
    );
  };

  const documentRow = (doc: DocumentListItem, q: string) => (
    <Command.Item key={doc.id} value={`document:${doc.id}`} onSelect={() => openDocument(doc.id)} className="kp-item kp-doc">
      <span className="kp-doc__title">{doc.title || t("home.row.untitled")}</span>
      {doc.excerpt ? (
        <span className="kp-doc__excerpt">
          <Highlighted text={doc.excerpt} query={q} />
        </span>
      ) : null}
      <span className="kp-doc__meta">
        {doc.folderId && names.get(doc.folderId) ? <span>{names.get(doc.folderId)}</span> : null}
        <span>{t("palette.words_abbr", { count: doc.wordCount.toLocaleString(language) })}</span>
        <span>{relativeTime(doc.updatedAt, language)}</span>
      </span>
    </Command.Item>
  );

  const libraryRow = (source: ResearchSource) => (
    <Command.Item key={source.id} value={`source:${source.id}`} onSelect={() => openSource(source)} className="kp-item kp-doc">
      <span className="kp-doc__title">
        <Highlighted text={source.title} query={debounced} />
      </span>
      {source.authors.length > 0 || source.year ? (
        <span className="kp-doc__meta">
          {source.authors.length > 0 ? <span>{source.authors.join(", ")}</span> : null}
          {source.year ? <span>{source.year}</span> : null}
        </span>
      ) : null}
    </Command.Item>
  );

  const searchAll = pageFlags.search_surface !== "off" && searching;

  // The first row is the one Enter picks whenever the rows change under the writer.
  const rowValues: string[] =
    mode === "commands"
      ? (filter ? ranked : [...recentCommands, ...otherCommands]).filter((c) => !c.disabledReason).map((c) => `command:${c.id}`)
      : [
          ...(searching ? (search.data?.items ?? []) : (recent.data ?? [])).map((d) => `document:${d.id}`),
          ...libraryHits.map((s) => `source:${s.id}`),
        ];
  const firstValue = rowValues[0] ?? (searchAll ? "search:all" : "");
  const [selected, setSelected] = useState("");
  useEffect(() => setSelected(firstValue), [firstValue]);

  return (
    <Dialog.Root open={open} onOpenChange={(next) => (next ? undefined : close({ keepFocus: false }))}>
      <Dialog.Portal>
        <Dialog.Overlay className="k-dialog-backdrop" />
        <Dialog.Content
          className="kp-dialog"
          data-testid="command-palette"
          onCloseAutoFocus={(event) => {
            event.preventDefault();
            const target = returnFocus.current;
            returnFocus.current = null;
            if (!keepFocus.current && target?.isConnected) target.focus();
          }}
        >
          <Dialog.Title className="k-visually-hidden">{t("palette.title")}</Dialog.Title>
          <Dialog.Description className="k-visually-hidden">{t("palette.description")}</Dialog.Description>
          <Command shouldFilter={false} loop value={selected} onValueChange={setSelected} onKeyDown={onKeyDown} label={t("palette.title")}>
            <div className="kp-modes" role="group">
              {(["documents", "commands"] as const).map((m) => (
                <button key={m} type="button" className="kp-mode" aria-pressed={mode === m} tabIndex={-1} onClick={() => setMode(m)}>
                  {t(m === "documents" ? "palette.mode_documents" : "palette.mode_commands")}
                </button>
              ))}
              <span className="kp-modes__hint">{t("palette.toggle_hint")}</span>
            </div>
            <Command.Input
              className="kp-input"
              value={query}
              onValueChange={onQueryChange}
              placeholder={t(mode === "documents" ? "palette.search_docs_ph" : "palette.search_commands_ph")}
              autoFocus
            />
            <Command.List className="kp-list">
              {mode === "commands" ? (
                filter ? (
                  ranked.length > 0 ? (
                    <Command.Group heading={t("palette.results_group")}>{ranked.map((c) => commandRow(c, false))}</Command.Group>
                  ) : (
                    <div className="kp-empty">{t("palette.no_command_found")}</div>
                  )
                ) : (
                  <>
                    {recentCommands.length > 0 ? (
                      <Command.Group heading={t("palette.recent_group")}>{recentCommands.map((c) => commandRow(c, true))}</Command.Group>
                    ) : null}
                    <Command.Group heading={t("palette.commands_group")}>{otherCommands.map((c) => commandRow(c, false))}</Command.Group>
                  </>
                )
              ) : !searching ? (
                recent.data && recent.data.length > 0 ? (
                  <Command.Group heading={t("sidebar.recent")}>{recent.data.map((d) => documentRow(d, ""))}</Command.Group>
                ) : trimmed.length < 2 ? (
                  <div className="kp-empty">{t("palette.min_chars_hint")}</div>
                ) : null
              ) : search.isPending || search.isFetching ? (
                <div className="kp-busy" aria-label={t("common.loading")} role="status">
                  <span />
                  <span />
                  <span />
                </div>
              ) : search.data && search.data.items.length > 0 ? (
                <Command.Group heading={t("palette.documents_group", { total: search.data.total })}>
                  {search.data.items.map((d) => documentRow(d, debounced))}
                </Command.Group>
              ) : libraryHits.length === 0 ? (
                <div className="kp-empty">{t("palette.not_found", { query: debounced })}</div>
              ) : null}
              {libraryHits.length > 0 ? <Command.Group heading={t("palette.library_group")}>{libraryHits.map(libraryRow)}</Command.Group> : null}
              {searchAll ? (
                <Command.Item
                  value="search:all"
                  className="kp-item"
                  onSelect={() => {
                    trackEvent("search.bridge_used", { from: "command_palette" });
                    close({ keepFocus: true });
                    void navigate(`/search?q=${encodeURIComponent(debounced)}`);
                  }}
                >
                  {t("search.bridge.show_all")}
                </Command.Item>
              ) : null}
            </Command.List>
            <footer className="kp-footer" aria-hidden="true">
              <span>
                <kbd>↑</kbd>
                <kbd>↓</kbd> {t("palette.nav_hint")}
              </span>
              <span>
                <kbd>↵</kbd> {t("palette.select_hint")}
              </span>
              <span>
                <kbd>Tab</kbd> {t("palette.mode_hint")}
              </span>
              <span>
                <kbd>Esc</kbd> {t("palette.close_hint")}
              </span>
            </footer>
          </Command>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export default CommandPalette;
