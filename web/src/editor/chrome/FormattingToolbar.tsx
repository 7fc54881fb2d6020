// The formatting toolbar above the editing surface. Its state is read from the editor
// through one selector that runs per transaction and re-renders only when a value the
// toolbar shows changes, so typing does not re-render it.
import { useRef, useState, type ReactNode } from "react";
import { useEditorState, type Editor } from "@tiptap/react";
import {
  Bold,
  Check,
  ChevronDown,
  Code,
  Eraser,
  Heading1,
  Heading2,
  Heading3,
  Heading4,
  Heading5,
  Highlighter,
  ImagePlus,
  Italic,
  Link,
  List,
  ListIndentDecrease,
  ListIndentIncrease,
  ListOrdered,
  Minus,
  Pilcrow,
  Plus,
  Quote,
  Sigma,
  Strikethrough,
  Table,
  TextAlignCenter,
  TextAlignEnd,
  TextAlignJustify,
  TextAlignStart,
  Underline,
} from "lucide-react";
import { DropdownMenu } from "radix-ui";
import { useT } from "../../core/i18n/useT.ts";
import { Tooltip, Popover, PopoverAnchor, PopoverContent } from "../../ui/overlays.tsx";
import { Button } from "../../ui/Button.tsx";
import { clearFormatting, normalizeLinkUrl } from "./chromeRules.ts";
import { notBuilt } from "./missing.ts";
import { openCitationPicker } from "../citations/citationPickerStore.ts";
import { pickImageFile } from "../images/pickImage.ts";
import { insertEquation } from "../math/insertEquation.ts";
import "./chrome.css";

type Level = 1 | 2 | 3 | 4 | 5;
const HEADING_ICONS = { 1: Heading1, 2: Heading2, 3: Heading3, 4: Heading4, 5: Heading5 } as const;
const ALIGNS = [
  { value: "left", key: "editor.toolbar.align_left", icon: TextAlignStart },
  { value: "center", key: "editor.toolbar.align_center", icon: TextAlignCenter },
  { value: "right", key: "editor.toolbar.align_right", icon: TextAlignEnd },
  { value: "justify", key: "editor.toolbar.align_justify", icon: TextAlignJustify },
] as const;

interface ToolbarState {
  level: Level | null;
  bold: boolean;
  italic: boolean;
  underline: boolean;
  strike: boolean;
  highlight: boolean;
  bullet: boolean;
  ordered: boolean;
  align: string;
  code: boolean;
  link: string | null;
  inTable: boolean;
  canUndo: boolean;
}

function readState(editor: Editor): ToolbarState {
  let level: Level | null = null;
  for (const l of [1, 2, 3, 4, 5] as const) if (editor.isActive("heading", { level: l })) level = l;
  const { $from } = editor.state.selection;
  const align = ($from.parent.attrs.textAlign as string | null | undefined) ?? "left";
  return {
    level,
    bold: editor.isActive("bold"),
    italic: editor.isActive("italic"),
    underline: editor.isActive("underline"),
    strike: editor.isActive("strike"),
    highlight: editor.isActive("highlight"),
    bullet: editor.isActive("bulletList"),
    ordered: editor.isActive("orderedList"),
    align,
    code: editor.isActive("code"),
    link: editor.isActive("link") ? ((editor.getAttributes("link").href as string | undefined) ?? "") : null,
    inTable: editor.isActive("table"),
    canUndo: false,
  };
}

/** A button that acts on the editor without taking its focus. */
function ToolButton({ label, pressed, onClick, children }: { label: string; pressed?: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <Tooltip label={label}>
      <button
        type="button"
        className="kc-tool"
        aria-label={label}
        aria-pressed={pressed}
        data-active={pressed ? "true" : undefined}
        onMouseDown={(e) => e.preventDefault()}
        onClick={onClick}
      >
        {children}
      </button>
    </Tooltip>
  );
}

function ToolMenu({
  label,
  icon,
  children,
  editor,
  afterClose,
}: {
  label: string;
  icon: ReactNode;
  children: ReactNode;
  editor: Editor;
  /** Runs as the menu hands focus back; answers true when it placed the focus itself. */
  afterClose?: () => boolean;
}) {
  return (
    <DropdownMenu.Root modal={false}>
      <Tooltip label={label}>
        <DropdownMenu.Trigger className="kc-tool kc-tool--menu" aria-label={label} onMouseDown={(e) => e.button === 0 && e.preventDefault()}>
          {icon}
          <ChevronDown size={12} aria-hidden="true" />
        </DropdownMenu.Trigger>
      </Tooltip>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          className="k-menu"
          align="start"
          sideOffset={6}
          collisionPadding={8}
          // The writer goes on typing where they were.
          onCloseAutoFocus={(event) => {
            event.preventDefault();
            if (!afterClose?.()) editor.commands.focus();
          }}
        >
          {children}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}

function Item({ children, icon, onSelect, checked, unavailable }: { children: ReactNode; icon?: ReactNode; onSelect?: () => void; checked?: boolean; unavailable?: string }) {
  const item = (
    <DropdownMenu.Item
      className="k-menu__item"
      aria-disabled={unavailable ? true : undefined}
      data-unavailable={unavailable ? "" : undefined}
      onSelect={unavailable ? (e) => e.preventDefault() : onSelect}
    >
      {icon ? <span className="k-menu__icon" aria-hidden="true">{icon}</span> : null}
      <span className="k-menu__label">{children}</span>
      {checked ? <Check size={14} aria-label="✓" /> : null}
    </DropdownMenu.Item>
  );
  return unavailable ? (
    <Tooltip label={unavailable} side="right">
      {item}
    </Tooltip>
  ) : (
    item
  );
}

function LinkForm({ editor, current, onDone }: { editor: Editor; current: string | null; onDone: () => void }) {
  const t = useT();
  const [value, setValue] = useState(current ?? "");
  const [error, setError] = useState<string | null>(null);
  const apply = () => {
    const result = normalizeLinkUrl(value);
    if ("error" in result) {
      setError(result.error === "scheme" ? t("editor.toolbar.link_scheme_hint") : null);
      return;
    }
    const chain = editor.chain().focus();
    if (current !== null) chain.extendMarkRange("link").setLink({ href: result.url }).run();
    else if (editor.state.selection.empty) chain.insertContent({ type: "text", text: result.url, marks: [{ type: "link", attrs: { href: result.url } }] }).run();
    else chain.setLink({ href: result.url }).run();
    onDone();
  };
  return (
    <form
      className="kc-link-form"
      onSubmit={(e) => {
        e.preventDefault();
        apply();
      }}
    >
      <label className="kc-link-form__label" htmlFor="kc-link-url">
        {t("editor.toolbar.link_url_label")}
      </label>
      <input
        id="kc-link-url"
        className="kc-input"
        autoFocus
        value={value}
        placeholder="https://"
        onChange={(e) => {
          setValue(e.target.value);
          setError(null);
        }}
        aria-invalid={error ? true : undefined}
        aria-describedby={error ? "kc-link-hint" : undefined}
      />
      {error ? (
        <p id="kc-link-hint" className="kc-link-form__hint" role="alert">
          {error}
        </p>
      ) : null}
      <div className="kc-link-form__actions">
        {current !== null ? (
          <Button
            type="button"
            variant="ghost"
            size="sm"
            onClick={() => {
              editor.chain().focus().extendMarkRange("link").unsetLink().run();
              onDone();
            }}
          >
            {t("editor.toolbar.link_remove")}
          </Button>
        ) : null}
        <Button type="submit" variant="brand" size="sm" disabled={value.trim() === ""}>
          {t("editor.toolbar.link_apply")}
        </Button>
      </div>
    </form>
  );
}

export function FormattingToolbar({ editor }: { editor: Editor }) {
  const t = useT();
  const state = useEditorState({ editor, selector: ({ editor: e }) => (e ? readState(e) : null) });
  const [linkOpen, setLinkOpen] = useState(false);
  const linkState = useRef<string | null>(null);
  const linkPending = useRef(false);
  if (!state) return null;
  const run = (fn: (chain: ReturnType<Editor["chain"]>) => ReturnType<Editor["chain"]>) => fn(editor.chain().focus()).run();
  const HeadingIcon = state.level ? HEADING_ICONS[state.level] : Pilcrow;

  return (
    <Popover open={linkOpen} onOpenChange={setLinkOpen}>
      <PopoverAnchor asChild>
        <div className="kc-toolbar" role="toolbar" aria-label={t("editor.toolbar.bar_label")} data-tour-id="toolbar">
          <ToolMenu editor={editor} label={t("editor.toolbar.headings_menu")} icon={<HeadingIcon size={16} aria-hidden="true" />}>
            <Item icon={<Pilcrow size={14} />} checked={state.level === null} onSelect={() => run((c) => c.setParagraph())}>
              {t("editor.toolbar.paragraph")}
            </Item>
            {([1, 2, 3, 4, 5] as const).map((level) => {
              const Icon = HEADING_ICONS[level];
              return (
                <Item key={level} icon={<Icon size={14} />} checked={state.level === level} onSelect={() => run((c) => c.toggleHeading({ level }))}>
                  {t(`editor.toolbar.heading${level}`)}
                </Item>
              );
            })}
          </ToolMenu>
          <span className="kc-toolbar__sep" aria-hidden="true" />
          <ToolButton label={t("editor.toolbar.bold")} pressed={state.bold} onClick={() => run((c) => c.toggleBold())}>
            <Bold size={16} aria-hidden="true" />
          </ToolButton>
          <ToolButton label={t("editor.toolbar.italic")} pressed={state.italic} onClick={() => run((c) => c.toggleItalic())}>
            <Italic size={16} aria-hidden="true" />
          </ToolButton>
          <ToolButton label={t("editor.toolbar.underline")} pressed={state.underline} onClick={() => run((c) => c.toggleUnderline())}>
            <Underline size={16} aria-hidden="true" />
          </ToolButton>
          <ToolButton label={t("editor.toolbar.strike")} pressed={state.strike} onClick={() => run((c) => c.toggleStrike())}>
            <Strikethrough size={16} aria-hidden="true" />
          </ToolButton>
          <ToolButton label={t("editor.toolbar.highlight")} pressed={state.highlight} onClick={() => run((c) => c.toggleHighlight())}>
            <Highlighter size={16} aria-hidden="true" />
          </ToolButton>
          <span className="kc-toolbar__sep" aria-hidden="true" />
          <ToolMenu editor={editor} label={t("editor.toolbar.lists_menu")} icon={state.ordered ? <ListOrdered size={16} aria-hidden="true" /> : <List size={16} aria-hidden="true" />}>
            <Item icon={<List size={14} />} checked={state.bullet} onSelect={() => run((c) => c.toggleBulletList())}>
              {t("editor.toolbar.bullet_list")}
            </Item>
            <Item icon={<ListOrdered size={14} />} checked={state.ordered} onSelect={() => run((c) => c.toggleOrderedList())}>
              {t("editor.toolbar.ordered_list")}
            </Item>
          </ToolMenu>
          <ToolMenu
            editor={editor}
            label={t("editor.toolbar.align_menu")}
            icon={(() => {
              const Icon = ALIGNS.find((a) => a.value === state.align)?.icon ?? TextAlignStart;
              return <Icon size={16} aria-hidden="true" />;
            })()}
          >
            {ALIGNS.map(({ value, key, icon: Icon }) => (
              <Item key={value} icon={<Icon size={14} />} checked={state.align === value} onSelect={() => run((c) => c.setTextAlign(value))}>
                {t(key)}
              </Item>
            ))}
            <DropdownMenu.Separator className="k-menu__separator" />
            <Item icon={<ListIndentDecrease size={14} />} onSelect={() => run((c) => c.outdent())}>
              {t("editor.toolbar.outdent")}
            </Item>
            <Item icon={<ListIndentIncrease size={14} />} onSelect={() => run((c) => c.indent())}>
              {t("editor.toolbar.indent")}
            </Item>
          </ToolMenu>
          <ToolMenu
            editor={editor}
            label={t("editor.toolbar.insert_menu")}
            icon={<Plus size={16} aria-hidden="true" />}
            // The link form opens once the menu has closed, and takes the focus.
            afterClose={() => {
              if (!linkPending.current) return false;
              linkPending.current = false;
              setLinkOpen(true);
              return true;
            }}
          >
            <Item
              icon={<Link size={14} />}
              onSelect={() => {
                linkState.current = state.link;
                linkPending.current = true;
              }}
            >
              {t("editor.toolbar.link")}
            </Item>
            <Item icon={<ImagePlus size={14} />} onSelect={() => pickImageFile(editor)}>
              {t("editor.toolbar.image")}
            </Item>
            <Item icon={<Table size={14} />} onSelect={() => run((c) => c.insertTable({ rows: 3, cols: 3, withHeaderRow: true }))}>
              {t("editor.toolbar.table")}
            </Item>
            <Item icon={<Sigma size={14} />} onSelect={() => insertEquation(editor)}>
              {t("editor.toolbar.equation")}
            </Item>
            <Item icon={<Code size={14} />} checked={state.code} onSelect={() => run((c) => c.toggleCode())}>
              {t("editor.toolbar.inline_code")}
            </Item>
            <Item icon={<Minus size={14} />} onSelect={() => run((c) => c.setHorizontalRule())}>
              {t("editor.toolbar.horizontal_rule")}
            </Item>
          </ToolMenu>
          <Tooltip label={t("editor.toolbar.cite_insert")}>
            <button type="button" className="kc-tool kc-tool--text" aria-label={t("editor.toolbar.cite_insert")} data-toolbar-cite="" onClick={() => openCitationPicker()}>
              <Quote size={15} aria-hidden="true" />
              <span>{t("editor.toolbar.cite")}</span>
            </button>
          </Tooltip>
          {state.inTable ? (
            <ToolMenu editor={editor} label={t("editor.toolbar.table_menu")} icon={<Table size={16} aria-hidden="true" />}>
              <Item onSelect={() => run((c) => c.addRowBefore())}>{t("editor.toolbar.table_row_above")}</Item>
              <Item onSelect={() => run((c) => c.addRowAfter())}>{t("editor.toolbar.table_row_below")}</Item>
              <Item onSelect={() => run((c) => c.deleteRow())}>{t("editor.toolbar.table_delete_row")}</Item>
              <Item onSelect={() => run((c) => c.addColumnBefore())}>{t("editor.toolbar.table_column_left")}</Item>
              <Item onSelect={() => run((c) => c.addColumnAfter())}>{t("editor.toolbar.table_column_right")}</Item>
              <Item onSelect={() => run((c) => c.deleteColumn())}>{t("editor.toolbar.table_delete_column")}</Item>
              <Item onSelect={() => run((c) => c.mergeOrSplit())}>{t("editor.toolbar.table_merge_split")}</Item>
              <Item onSelect={() => run((c) => c.toggleHeaderRow())}>{t("editor.toolbar.table_header_row")}</Item>
              <Item onSelect={() => run((c) => c.deleteTable())}>{t("editor.toolbar.table_delete")}</Item>
            </ToolMenu>
          ) : null}
          <span className="kc-toolbar__sep" aria-hidden="true" />
          <ToolButton label={t("editor.toolbar.clear_formatting")} onClick={() => clearFormatting(editor)}>
            <Eraser size={16} aria-hidden="true" />
          </ToolButton>
        </div>
      </PopoverAnchor>
      {linkOpen ? (
        <PopoverContent label={t("editor.toolbar.link")}>
          <LinkForm editor={editor} current={linkState.current} onDone={() => setLinkOpen(false)} />
        </PopoverContent>
      ) : null}
    </Popover>
  );
}
