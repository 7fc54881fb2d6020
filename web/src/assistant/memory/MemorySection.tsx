// The Memory section of settings: what the assistant remembers about the writer, to
// read, teach, correct, pin, forget, or switch off (which erases it).
import { useState } from "react";
import { Pin, Pencil, Trash2 } from "lucide-react";
import { useT } from "../../core/i18n/useT.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { Button } from "../../ui/Button.tsx";
import { ConfirmDialog } from "../../ui/overlays.tsx";
import { SettingsGroup, SettingsRow, Switch } from "../../account/index.ts";
import { acceptableMemory, MEMORY_KINDS, MEMORY_MAX_CHARS, useMemory, type MemoryItem, type MemoryKind } from "./memoryApi.ts";
import "./memory.css";

export default function MemorySection() {
  const t = useT();
  const memory = useMemory();
  const [draft, setDraft] = useState("");
  const [confirm, setConfirm] = useState<"opt_out" | "clear" | null>(null);
  const status = memory.status.data;
  const items = memory.list.data ?? [];
  const fail = (titleKey: string) => (err: unknown) =>
    addNotification({ type: "error", title: t(titleKey), message: err instanceof Error && err.message ? err.message : t("settings.memory.unknown_error") });
  const noun = (n: number) => t(n === 1 ? "settings.memory.one" : "settings.memory.many");

  const add = () => {
    const content = acceptableMemory(draft);
    if (!content) return;
    memory.add.mutate(content, { onSuccess: () => setDraft(""), onError: fail("settings.memory.add_failed") });
  };

  return (
    <div className="ks-section" data-testid="memory-section">
      <p className="ks-muted">{t("settings.memory.lead")}</p>
      <SettingsGroup>
        <SettingsRow
          title={t("settings.memory.opt_out")}
          subtitle={
            <>
              {t("settings.memory.opt_out_subtitle")}
              {status && t("settings.memory.status", { mode: status.mode, count: status.count })}
            </>
          }
          control={
            <Switch
              label={t("settings.memory.opt_out")}
              checked={status?.optedOut ?? false}
              disabled={!status || memory.optOut.isPending}
              onChange={(on) => (on ? setConfirm("opt_out") : memory.optOut.mutate(false, { onError: fail("settings.memory.setting_failed") }))}
            />
          }
        />
      </SettingsGroup>
      {status && !status.optedOut && !status.enabled && <p className="ks-muted">{t("settings.memory.not_on_plan")}</p>}
      {status && !status.optedOut && status.enabled && (
        <>
          <form
            className="km-add"
            onSubmit={(e) => {
              e.preventDefault();
              add();
            }}
          >
            <input
              className="ks-select km-add__input"
              value={draft}
              maxLength={MEMORY_MAX_CHARS}
              placeholder={t("settings.memory.add_placeholder")}
              aria-label={t("settings.memory.add_placeholder")}
              onChange={(e) => setDraft(e.target.value)}
            />
            <Button type="submit" disabled={acceptableMemory(draft) === null || memory.add.isPending}>
              {t("settings.memory.add")}
            </Button>
          </form>
          {memory.list.isLoading ? (
            <p className="ks-muted">{t("settings.memory.loading")}</p>
          ) : memory.list.isError ? (
            <p className="ks-alert" role="alert">
              {t("settings.memory.load_failed")}{" "}
              <Button variant="link" size="bare" onClick={() => void memory.list.refetch()}>
                {t("settings.memory.retry")}
              </Button>
            </p>
          ) : items.length === 0 ? (
            <p className="ks-muted">{t("settings.memory.empty")}</p>
          ) : (
            <>
              <ul className="ks-list km-list">
                {items.map((item) => (
                  <MemoryRow
                    key={item.id}
                    item={item}
                    onKind={(kind) => memory.update.mutate({ id: item.id, patch: { kind } }, { onError: fail("settings.memory.update_failed") })}
                    onPin={() => memory.update.mutate({ id: item.id, patch: { pinned: !item.pinned } }, { onError: fail("settings.memory.update_failed") })}
                    onSave={(content) => memory.update.mutate({ id: item.id, patch: { content } }, { onError: fail("settings.memory.update_failed") })}
                    onDelete={() => memory.remove.mutate(item.id, { onError: fail("settings.memory.delete_failed") })}
                  />
                ))}
              </ul>
              <div className="ks-actions ks-actions--start">
                <Button variant="outline" onClick={() => setConfirm("clear")}>
                  {t("settings.memory.clear_all")}
                </Button>
              </div>
            </>
          )}
        </>
      )}
      <ConfirmDialog
        open={confirm !== null}
        onOpenChange={(open) => !open && setConfirm(null)}
        tone="destructive"
        title={t(confirm === "clear" ? "settings.memory.clear_all" : "settings.memory.opt_out")}
        description={
          confirm === "clear"
            ? t("settings.memory.clear_confirm", { count: items.length, noun: noun(items.length) })
            : t("settings.memory.opt_out_confirm", { count: status?.count ?? 0, noun: noun(status?.count ?? 0) })
        }
        cancelLabel={t("settings.memory.cancel")}
        confirmLabel={t("settings.memory.confirm")}
        onConfirm={() => {
          const which = confirm;
          setConfirm(null);
          if (which === "clear") memory.clear.mutate(undefined, { onError: fail("settings.memory.clear_failed") });
          else memory.optOut.mutate(true, { onError: fail("settings.memory.setting_failed") });
        }}
      />
    </div>
  );
}

function MemoryRow(props: { item: MemoryItem; onKind(kind: MemoryKind): void; onPin(): void; onSave(content: string): void; onDelete(): void }) {
  const t = useT();
  const { item } = props;
  const [editing, setEditing] = useState<string | null>(null);
  const save = () => {
    const content = editing === null ? null : acceptableMemory(editing);
    if (content && content !== item.content.trim()) props.onSave(content);
    if (editing === null || content) setEditing(null);
  };
  return (
    <li className="km-item" data-pinned={item.pinned}>
      <select className="ks-select km-item__kind" value={item.kind} aria-label={t("settings.memory.kind_label")} onChange={(e) => props.onKind(e.target.value as MemoryKind)}>
        {MEMORY_KINDS.map((k) => (
          <option key={k} value={k}>
            {t(`settings.memory.kind.${k}`)}
          </option>
        ))}
      </select>
      {item.pinned && <Pin size={12} aria-label={t("settings.memory.pinned")} />}
      {editing !== null ? (
        <input
          className="ks-select km-item__edit"
          autoFocus
          value={editing}
          maxLength={MEMORY_MAX_CHARS}
          aria-label={t("settings.memory.edit")}
          onChange={(e) => setEditing(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") save();
            else if (e.key === "Escape") setEditing(null);
          }}
          onBlur={() => setEditing(null)}
        />
      ) : (
        <span className="km-item__content" onDoubleClick={() => setEditing(item.content)}>
          {item.content}
        </span>
      )}
      <Button variant="ghost" size="iconXs" aria-label={t("settings.memory.edit")} onClick={() => setEditing(item.content)}>
        <Pencil size={12} aria-hidden />
      </Button>
      <Button variant="ghost" size="iconXs" aria-label={t(item.pinned ? "settings.memory.unpin" : "settings.memory.pin")} onClick={props.onPin}>
        <Pin size={12} aria-hidden />
      </Button>
      <Button variant="ghost" size="iconXs" aria-label={t("settings.memory.delete")} onClick={props.onDelete}>
        <Trash2 size={12} aria-hidden />
      </Button>
    </li>
  );
}
