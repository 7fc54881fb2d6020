// An artifact's tags: removable chips, a field that offers matching tags (and creating
// one when none has that name), and suggestions on request.
import { Plus, Sparkles, X } from "lucide-react";
import { useState } from "react";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { useT } from "../../core/i18n/useT.ts";
import { Button } from "../../ui/Button.tsx";
import {
  organizeApi,
  tagLabel,
  tagOptions,
  useArtifactTags,
  useOrganizeChange,
  useTags,
  type ArtifactRef,
  type Tag,
  type TagSuggestion,
} from "./organizeApi.ts";
import "./organize.css";

const MAX_TAG_INPUT = 60;

export function TagInput({ artifact }: { artifact: ArtifactRef }) {
  const t = useT();
  const all = useTags();
  const mine = useArtifactTags(artifact);
  const [text, setText] = useState("");
  const [suggestions, setSuggestions] = useState<TagSuggestion[] | null>(null);
  const [asking, setAsking] = useState(false);
  const [dismissed, setDismissed] = useState<string[]>([]);
  const assign = useOrganizeChange(queryKeys.tags.all, (tag: { tagId: string } | { name: string }) => organizeApi.assign(artifact, tag));
  const unassign = useOrganizeChange(queryKeys.tags.all, (assignmentId: string) => organizeApi.unassign(assignmentId));

  const assigned = (mine.data ?? []).map((a) => a.tag);
  const { matches, canCreate } = tagOptions(all.data ?? [], assigned, text);
  const add = (tag: { tagId: string } | { name: string }) => {
    assign.mutate(tag);
    setText("");
  };

  const suggestionKey = (s: TagSuggestion) => s.tagId ?? `new:${s.proposeName ?? ""}`;
  const labelOf = (s: TagSuggestion): string | null => {
    if (s.tagId) {
      const tag = (all.data ?? []).find((x) => x.id === s.tagId);
      return tag ? tagLabel(tag) : null;
    }
    return s.proposeName?.trim() || null;
  };
  const shownSuggestions = (suggestions ?? []).filter(
    (s) => !dismissed.includes(suggestionKey(s)) && !(s.tagId && assigned.some((a) => a.id === s.tagId)) && labelOf(s) !== null,
  );

  return (
    <div className="org-taginput">
      <div className="org-taginput__chips">
        {(mine.data ?? []).map(({ assignmentId, tag }) => (
          <span key={assignmentId} className="org-chip org-chip--tag">
            {tagLabel(tag)}
            <button type="button" className="org-chip__remove" aria-label={t("tags.remove", { name: tagLabel(tag) })} onClick={() => unassign.mutate(assignmentId)}>
              <X size={12} aria-hidden="true" />
            </button>
          </span>
        ))}
      </div>
      <div className="org-taginput__field">
        <input
          className="k-input"
          value={text}
          maxLength={MAX_TAG_INPUT}
          aria-label={t("tags.add_placeholder")}
          placeholder={t("tags.add_placeholder")}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key !== "Enter" || !text.trim()) return;
            e.preventDefault();
            add({ name: text.trim() });
          }}
        />
        {text.trim() && (matches.length > 0 || canCreate) ? (
          <ul className="org-options" role="listbox" aria-label={t("tags.add_placeholder")}>
            {matches.map((tag: Tag) => (
              <li key={tag.id} role="option" aria-selected={false}>
                <button type="button" onClick={() => add({ tagId: tag.id })}>
                  {tagLabel(tag)}
                </button>
              </li>
            ))}
            {canCreate ? (
              <li role="option" aria-selected={false}>
                <button type="button" onClick={() => add({ name: text.trim() })}>
                  <Plus size={12} aria-hidden="true" /> {t("tags.create_named", { name: text.trim() })}
                </button>
              </li>
            ) : null}
          </ul>
        ) : null}
      </div>
      <div className="org-taginput__suggest">
        <Button
          variant="ghost"
          size="xs"
          leadingIcon={<Sparkles size={12} />}
          disabled={asking}
          onClick={() => {
            setAsking(true);
            organizeApi
              .suggestTags(artifact)
              .then((answer) => setSuggestions(answer.suggestions))
              .catch(() => setSuggestions([]))
              .finally(() => setAsking(false));
          }}
        >
          {t("tags.suggest_cta")}
        </Button>
        {asking ? <span className="org-muted">{t("tags.suggest_loading")}</span> : null}
        {!asking && suggestions !== null && shownSuggestions.length === 0 ? <span className="org-muted">{t("tags.suggest_empty")}</span> : null}
        {!asking
          ? shownSuggestions.map((s) => {
              const label = labelOf(s)!;
              const key = suggestionKey(s);
              return (
                <span key={key} className="org-chip org-chip--suggestion" title={s.reason || undefined}>
                  <button type="button" onClick={() => (add(s.tagId ? { tagId: s.tagId } : { name: label }), setDismissed((d) => [...d, key]))}>
                    ＋ {label}
                  </button>
                  <button type="button" className="org-chip__remove" aria-label={t("tags.suggest_dismiss")} onClick={() => setDismissed((d) => [...d, key])}>
                    <X size={12} aria-hidden="true" />
                  </button>
                </span>
              );
            })
          : null}
      </div>
    </div>
  );
}
