// The form runner of this build: draws the form's questions from its definition, checks
// the answers, delivers them and tells the page once they arrived. A failed delivery
// keeps every answer on screen and lets the writer send again.
import { useState, type FormEvent } from "react";
import { createRoot } from "react-dom/client";
import { useT } from "../../core/i18n/useT.ts";
import { Button } from "../../ui/Button.tsx";
import { Input } from "../../ui/Input.tsx";
import { answerErrors, cleanAnswers, type Answers, type AnswerError, type Deliver, type FormDefinition } from "./applicationForm.ts";
import type { FormRunner, FormRunnerData } from "./formRunner.ts";

function FieldsForm({ form, data, deliver, onSubmit }: { form: FormDefinition; data: FormRunnerData; deliver: Deliver; onSubmit(): void }) {
  const t = useT();
  const [answers, setAnswers] = useState<Answers>({});
  const [errors, setErrors] = useState<Record<string, AnswerError>>({});
  const [state, setState] = useState<"editing" | "sending" | "failed" | "sent">("editing");
  const set = (id: string, value: string) => setAnswers((a) => ({ ...a, [id]: value }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (state === "sending" || state === "sent") return;
    const found = answerErrors(form, answers);
    setErrors(found);
    if (Object.keys(found).length > 0) return;
    setState("sending");
    try {
      await deliver({ formId: form.id, data, answers: cleanAnswers(form, answers) });
      setState("sent");
      onSubmit();
    } catch {
      setState("failed");
    }
  };

  return (
    <form className="kb-form" onSubmit={(e) => void submit(e)} noValidate>
      {form.fields.map((field) => {
        const error = errors[field.id];
        const errorId = `kb-form-${field.id}-error`;
        const described = error ? errorId : undefined;
        const label = `${t(field.labelKey)}${field.required ? " *" : ""}`;
        return (
          <div key={field.id} className="kb-form__field">
            {field.kind === "choice" ? (
              <fieldset aria-invalid={error ? true : undefined} aria-describedby={described}>
                <legend>{label}</legend>
                {field.options.map((o) => (
                  <label key={o.value} className="kb-form__choice">
                    <input type="radio" name={field.id} value={o.value} checked={answers[field.id] === o.value} onChange={() => set(field.id, o.value)} />
                    {t(o.labelKey)}
                  </label>
                ))}
              </fieldset>
            ) : (
              <label className="kb-form__label">
                {label}
                {field.kind === "text" ? (
                  <Input value={answers[field.id] ?? ""} maxLength={field.maxLength} invalid={!!error} aria-describedby={described} onChange={(e) => set(field.id, e.target.value)} />
                ) : (
                  <textarea
                    className="k-input kb-form__long"
                    value={answers[field.id] ?? ""}
                    maxLength={field.maxLength}
                    rows={4}
                    aria-invalid={error ? true : undefined}
                    aria-describedby={described}
                    onChange={(e) => set(field.id, e.target.value)}
                  />
                )}
              </label>
            )}
            {error ? (
              <p id={errorId} className="kb-error">
                {t(error.key, error.params)}
              </p>
            ) : null}
          </div>
        );
      })}
      {state === "failed" ? (
        <p className="kb-error" role="alert">
          {t("beta.form.send_failed")}
        </p>
      ) : null}
      <Button type="submit" disabled={state === "sending" || state === "sent"}>
        {t(state === "sending" ? "beta.form.sending" : "beta.form.submit")}
      </Button>
    </form>
  );
}

/** A runner for `form` whose answers go through `deliver`. */
export function fieldsFormRunner(form: FormDefinition, deliver: Deliver): FormRunner {
  return {
    async mount(element, data, events) {
      const root = createRoot(element);
      root.render(<FieldsForm form={form} data={data} deliver={deliver} onSubmit={events.onSubmit} />);
      return { unmount: () => root.unmount() };
    },
  };
}
