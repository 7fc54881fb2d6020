// The beta application form as data: its questions, the rules its answers follow, and
// the delivery of the answers to the form service's collector. The runner draws the
// questions from this data; the page only mounts it.
import type { FormRunnerData } from "./formRunner.ts";

export interface ChoiceOption {
  value: string;
  labelKey: string;
}

export type FormField =
  | { id: string; kind: "text" | "long_text"; labelKey: string; required: boolean; maxLength: number }
  | { id: string; kind: "choice"; labelKey: string; required: boolean; options: readonly ChoiceOption[] };

export interface FormDefinition {
  id: string;
  fields: readonly FormField[];
}

export type Answers = Record<string, string>;

const option = (value: string, group: string): ChoiceOption => ({ value, labelKey: `beta.form.${group}.${value}` });

export const BETA_APPLICATION_FORM: FormDefinition = {
  id: "beta-application-v1",
  fields: [
    {
      id: "writing_kind",
      kind: "choice",
      labelKey: "beta.form.writing_kind",
      required: true,
      options: ["thesis", "articles", "coursework", "grants", "work", "other"].map((v) => option(v, "writing_kind")),
    },
    { id: "field", kind: "text", labelKey: "beta.form.field", required: false, maxLength: 120 },
    { id: "hardest_part", kind: "long_text", labelKey: "beta.form.hardest_part", required: true, maxLength: 1000 },
    {
      id: "heard_from",
      kind: "choice",
      labelKey: "beta.form.heard_from",
      required: false,
      options: ["friend", "university", "social", "search", "other"].map((v) => option(v, "heard_from")),
    },
  ],
};

export interface AnswerError {
  key: string;
  params?: Record<string, number>;
}

/** Each field's problem with the answers, keyed by field id; empty when they can be sent. */
export function answerErrors(form: FormDefinition, answers: Answers): Record<string, AnswerError> {
  const errors: Record<string, AnswerError> = {};
  for (const field of form.fields) {
    const value = (answers[field.id] ?? "").trim();
    if (field.required && value === "") errors[field.id] = { key: "beta.form.required" };
    else if (field.kind === "choice" && value !== "" && !field.options.some((o) => o.value === value)) errors[field.id] = { key: "beta.form.required" };
    else if (field.kind !== "choice" && value.length > field.maxLength) errors[field.id] = { key: "beta.form.too_long", params: { max: field.maxLength } };
  }
  return errors;
}

/** The answers as sent: trimmed, only the form's own fields, unanswered ones left out. */
export function cleanAnswers(form: FormDefinition, answers: Answers): Answers {
  const clean: Answers = {};
  for (const field of form.fields) {
    const value = (answers[field.id] ?? "").trim();
    if (value !== "") clean[field.id] = value;
  }
  return clean;
}

export interface Submission {
  formId: string;
  data: FormRunnerData;
  answers: Answers;
}

export type Deliver = (submission: Submission) => Promise<void>;

/** Posts the answers to the collector with the service token; anything but a 2xx is a failure. */
export function collectorDelivery(url: string, token: string, fetchImpl: typeof fetch = (...args) => fetch(...args)): Deliver {
  return async (submission) => {
    const response = await fetchImpl(url, {
      method: "POST",
      headers: { "content-type": "application/json", authorization: `Bearer ${token}` },
      body: JSON.stringify({ formId: submission.formId, ...submission.data, answers: submission.answers }),
      credentials: "omit",
    });
    if (!response.ok) throw new Error(`The form service refused the answers (${response.status})`);
  };
}
