// The home's sticky toolbar: select all, search, sort, filters and the list/grid toggle.
import { ArrowUpDown, Check, ChevronDown, Filter, LayoutGrid, List, Search } from "lucide-react";
import { DropdownMenu } from "radix-ui";
import { forwardRef, useEffect, useImperativeHandle, useRef, useState, type ReactNode } from "react";
import { useT } from "../../core/i18n/useT.ts";
import { isTypingTarget } from "../../core/ui/typingTarget.ts";
import { Button } from "../../ui/Button.tsx";
import { Input } from "../../ui/Input.tsx";
import { Menu, MenuContent, MenuItem, MenuTrigger } from "../../ui/overlays.tsx";
import {
  activeFilterCount,
  SEARCH_DEBOUNCE_MS,
  SORT_OPTIONS,
  sortOptionOf,
  type DateRange,
  type HomeState,
  type Scope,
} from "./homeState.ts";

export type HomeView = "list" | "grid";

export interface SearchFieldHandle {
  focusAndSelect(): void;
}

/** The search field: it writes the URL once typing pauses and follows the URL when it changes elsewhere. */
export const SearchField = forwardRef<SearchFieldHandle, { value: string; onCommit: (text: string) => void }>(function SearchField(
  { value, onCommit },
  ref,
) {
  const t = useT();
  const [text, setText] = useState(value);
  const field = useRef<HTMLInputElement>(null);
  const commit = useRef(onCommit);
  commit.current = onCommit;
  useImperativeHandle(ref, () => ({
    focusAndSelect() {
      field.current?.focus();
      field.current?.select();
    },
  }));

  useEffect(() => setText(value), [value]);

  useEffect(() => {
    if (text === value) return;
    const timer = setTimeout(() => commit.current(text), SEARCH_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [text, value]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "/" || e.ctrlKey || e.metaKey || e.altKey || isTypingTarget(e.target)) return;
      e.preventDefault();
      field.current?.focus();
      field.current?.select();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  return (
    <label className="home-search">
      <Search size={16} aria-hidden="true" className="home-search__icon" />
      <Input
        ref={field}
        type="search"
        value={text}
        aria-label={t("home.search_placeholder")}
        placeholder={`${t("home.search_placeholder")} (${t("home.search_focus_hint")})`}
        onChange={(e) => setText(e.target.value)}
        onClear={() => setText("")}
      />
    </label>
  );
});

export function SortDropdown({ state, onChange }: { state: HomeState; onChange: (sort: string, order: string) => void }) {
  const t = useT();
  // The trash orders by deletion; "newest" and "oldest" by edit would mislead there.
  const options = state.scope === "trash" ? SORT_OPTIONS.filter((o) => o.sort !== "updatedAt") : SORT_OPTIONS;
  const current = sortOptionOf(state) ?? SORT_OPTIONS[0]!;
  return (
    <Menu>
      <MenuTrigger asChild>
        <Button variant="outline" size="sm" leadingIcon={<ArrowUpDown size={14} />} trailingIcon={<ChevronDown size={14} />} aria-label={`${t("home.sort.label")}: ${t(current.labelKey)}`}>
          <span className="home-toolbar__label">{t(current.labelKey)}</span>
        </Button>
      </MenuTrigger>
      <MenuContent align="end">
        {options.map((option) => (
          <MenuItem
            key={option.id}
            onSelect={() => onChange(option.sort, option.order)}
            hint={option.id === current.id ? <Check size={14} aria-hidden="true" /> : undefined}
          >
            {t(option.labelKey)}
          </MenuItem>
        ))}
      </MenuContent>
    </Menu>
  );
}

export interface FilterChange {
  scope?: Scope;
  sharedOnly?: boolean;
  dateRange?: DateRange;
  showFolders?: boolean;
  showDocuments?: boolean;
}

function Check_({ on }: { on: boolean }) {
  return <span className="k-menu__hint">{on ? <Check size={14} aria-hidden="true" /> : null}</span>;
}

export function FilterMenu({ state, trashOffered, onChange }: { state: HomeState; trashOffered: boolean; onChange: (change: FilterChange) => void }) {
  const t = useT();
  const active = activeFilterCount(state);
  const toggle = (label: string, checked: boolean, change: FilterChange) => (
    <DropdownMenu.CheckboxItem
      className="k-menu__item"
      checked={checked}
      onSelect={(e) => e.preventDefault()}
      onCheckedChange={() => onChange(change)}
    >
      <span className="k-menu__label">{label}</span>
      <Check_ on={checked} />
    </DropdownMenu.CheckboxItem>
  );
  const radio = (value: string, label: string) => (
    <DropdownMenu.RadioItem className="k-menu__item" value={value} onSelect={(e) => e.preventDefault()}>
      <span className="k-menu__label">{label}</span>
      <DropdownMenu.ItemIndicator className="k-menu__hint">
        <Check size={14} aria-hidden="true" />
      </DropdownMenu.ItemIndicator>
    </DropdownMenu.RadioItem>
  );
  const section = (label: string, children: ReactNode) => (
    <DropdownMenu.Group>
      <DropdownMenu.Label className="k-menu__section">{label}</DropdownMenu.Label>
      {children}
    </DropdownMenu.Group>
  );
  return (
    <DropdownMenu.Root modal={false}>
      <DropdownMenu.Trigger asChild>
        <Button
          variant="outline"
          size="sm"
          leadingIcon={<Filter size={14} />}
          aria-label={active > 0 ? `${t("home.filter.label")} (${t("home.filter.active", { count: active })})` : t("home.filter.label")}
        >
          <span className="home-toolbar__label">{t("home.filter.label")}</span>
          {active > 0 ? <span className="home-badge">{active}</span> : null}
        </Button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content className="k-menu k-menu--scroll" align="end" sideOffset={6} collisionPadding={8}>
          {section(
            t("home.filter.visibility"),
            <>
              {toggle(t("home.filter.show_documents"), state.showDocuments, { showDocuments: !state.showDocuments })}
              {toggle(t("home.filter.show_folders"), state.showFolders, { showFolders: !state.showFolders })}
            </>,
          )}
          <DropdownMenu.Separator className="k-menu__separator" />
          {section(
            t("home.filter.scope"),
            <>
              <DropdownMenu.RadioGroup value={state.scope} onValueChange={(v) => onChange({ scope: v as Scope })}>
                {radio("all", t("home.filter.all"))}
                {radio("favorites", t("home.filter.favorites"))}
                {trashOffered || state.scope === "trash" ? radio("trash", t("home.filter.trash")) : null}
              </DropdownMenu.RadioGroup>
              {toggle(t("home.filter.shared"), state.sharedOnly, { sharedOnly: !state.sharedOnly })}
            </>,
          )}
          <DropdownMenu.Separator className="k-menu__separator" />
          {section(
            t("home.filter.date"),
            <DropdownMenu.RadioGroup value={state.dateRange} onValueChange={(v) => onChange({ dateRange: v as DateRange })}>
              {radio("any", t("home.filter.date_any"))}
              {radio("today", t("home.filter.date_today"))}
              {radio("week", t("home.filter.date_week"))}
              {radio("month", t("home.filter.date_month"))}
            </DropdownMenu.RadioGroup>,
          )}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}

export function ViewToggle({ view, onChange }: { view: HomeView; onChange: (view: HomeView) => void }) {
  const t = useT();
  return (
    <div className="home-view" role="group">
      {(["list", "grid"] as const).map((v) => (
        <button
          key={v}
          type="button"
          className="home-view__button"
          aria-pressed={view === v}
          aria-label={t(`home.view.${v}`)}
          title={t(`home.view.${v}`)}
          onClick={() => onChange(v)}
        >
          {v === "list" ? <List size={16} aria-hidden="true" /> : <LayoutGrid size={16} aria-hidden="true" />}
        </button>
      ))}
    </div>
  );
}

/** Checked when every visible document is selected, mixed when some are. */
export function SelectAll({ selected, total, onChange }: { selected: number; total: number; onChange: (all: boolean) => void }) {
  const t = useT();
  const box = useRef<HTMLInputElement>(null);
  const mixed = selected > 0 && selected < total;
  useEffect(() => {
    if (box.current) box.current.indeterminate = mixed;
  }, [mixed]);
  return (
    <input
      ref={box}
      type="checkbox"
      className="home-select home-select--all"
      aria-label={t("home.select_all")}
      aria-checked={mixed ? "mixed" : selected > 0 && selected === total}
      checked={total > 0 && selected === total}
      disabled={total === 0}
      onChange={() => onChange(!(total > 0 && selected === total))}
    />
  );
}
