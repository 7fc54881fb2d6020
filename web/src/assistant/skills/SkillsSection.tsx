// The Skills section of settings: the writer's own slash commands, each with a name,
// an instruction for the assistant, a mode and optional parameters picked in the
// composer. A command cannot be renamed once created: chats and habits refer to it.
import { useState } from "react";
import { useT } from "../../core/i18n/useT.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { Button } from "../../ui/Button.tsx";
import { ConfirmDialog } from "../../ui/overlays.tsx";
import { customSlugProblem, draftComplete, draftOf, emptyDraft, useCustomSkills, type SkillDraft } from "./customSkills.ts";
import type { SkillDefinition, SkillParam } from "./skills.ts";
import "./skillsSection.css";

const errorText = (err: unknown) => (err instanceof Error && err.message ? err.message : "");

export default function SkillsSection() {
  const t = useT();
  const { list, save, remove } = useCustomSkills();
  const [editing, setEditing] = useState<{ id: string | null; draft: SkillDraft } | null>(null);
  const [deleting, setDeleting] = useState<SkillDefinition | null>(null);
  const skills = list.data ?? [];

  if (editing) {
    return (
      <SkillForm
        initial={editing.draft}
        creating={editing.id === null}
        existingSlugs={skills.map((s) => s.slug)}
        busy={save.isPending}
        onCancel={() => setEditing(null)}
        onSave={(draft) =>
          save.mutate(
            { id: editing.id, draft },
            {
              onSuccess: () => setEditing(null),
              onError: (err) => addNotification({ type: "error", title: t("settings.skills.save_failed"), message: errorText(err) }),
            },
          )
        }
      />
    );
  }

  return (
    <div className="ks-section" data-testid="skills-section">
      <p className="ks-muted">{t("settings.skills.lead")}</p>
      <div className="ks-actions ks-actions--start">
        <Button onClick={() => setEditing({ id: null, draft: emptyDraft() })}>{t("settings.skills.new")}</Button>
      </div>
      {list.isLoading ? (
        <p className="ks-muted">{t("settings.skills.loading")}</p>
      ) : list.isError ? (
        <p className="ks-alert" role="alert">
          {t("settings.skills.load_failed")}{" "}
          <Button variant="link" size="bare" onClick={() => void list.refetch()}>
            {t("settings.skills.retry")}
          </Button>
        </p>
      ) : skills.length === 0 ? (
        <p className="ks-muted">{t("settings.skills.empty")}</p>
      ) : (
        <ul className="ks-list ks-skills">
          {skills.map((skill) => (
            <li key={skill.id} className="ks-skill">
              <div className="ks-skill__text">
                <code>/{skill.slug}</code> <strong>{skill.label}</strong>
                {(skill.params?.length ?? 0) > 0 && <span className="ks-muted"> · {t("settings.skills.params_count", { count: skill.params!.length })}</span>}
                {skill.description && <p className="ks-muted">{skill.description}</p>}
              </div>
              <Button variant="ghost" size="sm" onClick={() => setEditing({ id: skill.id, draft: draftOf(skill) })}>
                {t("settings.skills.edit")}
              </Button>
              <Button variant="ghost" size="sm" onClick={() => setDeleting(skill)}>
                {t("settings.skills.delete")}
              </Button>
            </li>
          ))}
        </ul>
      )}
      <p className="ks-muted">{t("settings.skills.builtin_hint")}</p>
      <ConfirmDialog
        open={deleting !== null}
        onOpenChange={(open) => !open && setDeleting(null)}
        tone="destructive"
        title={t("settings.skills.delete_confirm", { slug: deleting?.slug ?? "" })}
        cancelLabel={t("settings.skills.cancel")}
        confirmLabel={t("settings.skills.delete")}
        onConfirm={() => {
          const target = deleting;
          setDeleting(null);
          if (target) remove.mutate(target.id, { onError: (err) => addNotification({ type: "error", title: t("settings.skills.delete_failed"), message: errorText(err) }) });
        }}
      />
    </div>
  );
}

function SkillForm(props: { initial: SkillDraft; creating: boolean; existingSlugs: string[]; busy: boolean; onCancel(): void; onSave(draft: SkillDraft): void }) {
  const t = useT();
  const [draft, setDraft] = useState(props.initial);
  const set = (patch: Partial<SkillDraft>) => setDraft((d) => ({ ...d, ...patch }));
  const setParam = (i: number, patch: Partial<SkillParam>) => set({ params: draft.params.map((p, j) => (j === i ? { ...p, ...patch } : p)) });
  const slugProblem = props.creating ? customSlugProblem(draft.slug.trim(), props.existingSlugs) : null;
  const canSave = !props.busy && slugProblem === null && draftComplete(draft);
  return (
    <form
      className="ks-section ks-skill-form"
      data-testid="skill-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (canSave) props.onSave(draft);
      }}
    >
      {props.creating && (
        <label className="ks-field">
          <span>{t("settings.skills.slug")}</span>
          <span className="ks-skill-form__slug">
            /<input className="ks-select" value={draft.slug} placeholder="my-tone" onChange={(e) => set({ slug: e.target.value })} aria-invalid={draft.slug !== "" && slugProblem !== null} />
          </span>
          {draft.slug !== "" && slugProblem && <small className="ks-skill-form__error" role="alert">{t(`settings.skills.slug_${slugProblem}`, { slug: draft.slug.trim() })}</small>}
        </label>
      )}
      <label className="ks-field">
        <span>{t("settings.skills.name")}</span>
        <input className="ks-select" value={draft.label} maxLength={80} onChange={(e) => set({ label: e.target.value })} />
      </label>
      <label className="ks-field">
        <span>{t("settings.skills.description")}</span>
        <input className="ks-select" value={draft.description} maxLength={200} onChange={(e) => set({ description: e.target.value })} />
      </label>
      <label className="ks-field">
        <span>{t("settings.skills.mode")}</span>
        <select className="ks-select" value={draft.mode} onChange={(e) => set({ mode: e.target.value as SkillDraft["mode"] })}>
          {(["ask", "edit", "plan"] as const).map((m) => (
            <option key={m} value={m}>
              {t(`settings.skills.mode_${m}`)}
            </option>
          ))}
        </select>
      </label>
      <label className="ks-field">
        <span>{t("settings.skills.instruction")}</span>
        <textarea className="ks-select ks-skill-form__instruction" value={draft.instruction} rows={5} maxLength={4000} onChange={(e) => set({ instruction: e.target.value })} />
      </label>
      <fieldset className="ks-skill-form__params">
        <legend>{t("settings.skills.params")}</legend>
        <p className="ks-muted">{t("settings.skills.params_hint")}</p>
        {draft.params.map((p, i) => (
          <div key={i} className="ks-skill-param">
            <input className="ks-select" aria-label={t("settings.skills.param_key")} placeholder={t("settings.skills.param_key")} value={p.key} onChange={(e) => setParam(i, { key: e.target.value })} />
            <input className="ks-select" aria-label={t("settings.skills.param_label")} placeholder={t("settings.skills.param_label")} value={p.label} onChange={(e) => setParam(i, { label: e.target.value })} />
            <select className="ks-select" value={p.type} onChange={(e) => setParam(i, { type: e.target.value as SkillParam["type"], options: e.target.value === "select" ? (p.options ?? [{ label: "", value: "" }]) : undefined })}>
              <option value="text">{t("settings.skills.param_type_text")}</option>
              <option value="select">{t("settings.skills.param_type_select")}</option>
            </select>
            <label>
              <input type="checkbox" checked={p.required} onChange={(e) => setParam(i, { required: e.target.checked })} /> {t("settings.skills.param_required")}
            </label>
            {p.type === "text" ? (
              <input className="ks-select" aria-label={t("settings.skills.param_default")} placeholder={t("settings.skills.param_default")} value={p.default ?? ""} onChange={(e) => setParam(i, { default: e.target.value })} />
            ) : (
              <div className="ks-skill-param__options">
                {(p.options ?? []).map((o, k) => (
                  <span key={k}>
                    <input className="ks-select" aria-label={t("settings.skills.option_label")} placeholder={t("settings.skills.option_label")} value={o.label} onChange={(e) => setParam(i, { options: p.options!.map((x, m) => (m === k ? { ...x, label: e.target.value } : x)) })} />
                    <input className="ks-select" aria-label={t("settings.skills.option_value")} placeholder={t("settings.skills.option_value")} value={o.value} onChange={(e) => setParam(i, { options: p.options!.map((x, m) => (m === k ? { ...x, value: e.target.value } : x)) })} />
                  </span>
                ))}
                <Button type="button" variant="ghost" size="sm" onClick={() => setParam(i, { options: [...(p.options ?? []), { label: "", value: "" }] })}>
                  {t("settings.skills.add_option")}
                </Button>
              </div>
            )}
            <Button type="button" variant="ghost" size="sm" onClick={() => set({ params: draft.params.filter((_, j) => j !== i) })}>
              {t("settings.skills.remove")}
            </Button>
          </div>
        ))}
        <Button type="button" variant="outline" size="sm" onClick={() => set({ params: [...draft.params, { key: "", label: "", type: "text", required: false }] })}>
          {t("settings.skills.add_param")}
        </Button>
      </fieldset>
      <div className="ks-actions">
        <Button type="button" variant="ghost" onClick={props.onCancel}>
          {t("settings.skills.cancel")}
        </Button>
        <Button type="submit" disabled={!canSave}>
          {t("settings.skills.save")}
        </Button>
      </div>
    </form>
  );
}
