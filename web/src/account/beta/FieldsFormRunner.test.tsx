import { act, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { BETA_APPLICATION_FORM, collectorDelivery, type Deliver } from "./applicationForm.ts";
import { fieldsFormRunner } from "./FieldsFormRunner.tsx";
import { loadFormRunner, setFormRunnerLoader, type MountedForm } from "./formRunner.ts";

const data = { uid: "form-1", ref: "FRIEND42", source: "beta_gate" as const };
let mounted: MountedForm | null = null;
afterEach(() => {
  act(() => mounted?.unmount());
  mounted = null;
  document.body.innerHTML = "";
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
  setFormRunnerLoader(null);
});

async function mount(deliver: Deliver, onSubmit = vi.fn()) {
  const host = document.body.appendChild(document.createElement("div"));
  await act(async () => {
    mounted = await fieldsFormRunner(BETA_APPLICATION_FORM, deliver).mount(host, data, { onSubmit });
  });
  return { onSubmit, send: () => act(async () => void fireEvent.click(screen.getByRole("button", { name: "Send my answers" }))) };
}

const answer = () => {
  fireEvent.click(within(screen.getByRole("group", { name: /What do you write most/ })).getByLabelText("Journal articles"));
  fireEvent.change(screen.getByLabelText(/What is hardest/), { target: { value: "  Articles and tenses.  " } });
};

describe("the application form runner", () => {
  it("draws the form's questions, sends nothing while required ones are open, then delivers the answers with the writer's ids", async () => {
    const deliver = vi.fn<Deliver>().mockResolvedValue();
    const { onSubmit, send } = await mount(deliver);
    expect(screen.getByRole("group", { name: /How did you hear about us/ })).toBeTruthy();
    await send();
    expect(screen.getAllByText("Please answer this question.")).toHaveLength(2);
    expect(deliver).not.toHaveBeenCalled();
    answer();
    await send();
    expect(deliver).toHaveBeenCalledWith({ formId: "beta-application-v1", data, answers: { writing_kind: "articles", hardest_part: "Articles and tenses." } });
    expect(onSubmit).toHaveBeenCalledTimes(1);
  });

  it("keeps the answers after a failed delivery and sends them again", async () => {
    const deliver = vi.fn<Deliver>().mockRejectedValueOnce(new Error("offline")).mockResolvedValue();
    const { onSubmit, send } = await mount(deliver);
    answer();
    await send();
    expect(screen.getByRole("alert").textContent).toContain("could not be sent");
    expect(onSubmit).not.toHaveBeenCalled();
    expect((screen.getByLabelText(/What is hardest/) as HTMLTextAreaElement).value).toBe("  Articles and tenses.  ");
    await send();
    expect(deliver).toHaveBeenCalledTimes(2);
    expect(onSubmit).toHaveBeenCalledTimes(1);
  });
});

describe("the build's runner", () => {
  it("posts the answers to the collector with the service token; a refusal is a failure", async () => {
    const fetchImpl = vi.fn<typeof fetch>().mockResolvedValueOnce(new Response("{}", { status: 200 })).mockResolvedValueOnce(new Response("", { status: 503 }));
    const deliver = collectorDelivery("https://forms.example/collect", "tok", fetchImpl);
    await deliver({ formId: "f", data, answers: { a: "b" } });
    const [url, init] = fetchImpl.mock.calls[0]!;
    expect(url).toBe("https://forms.example/collect");
    expect(init?.headers).toMatchObject({ authorization: "Bearer tok" });
    expect(JSON.parse(String(init?.body))).toEqual({ formId: "f", uid: "form-1", ref: "FRIEND42", source: "beta_gate", answers: { a: "b" } });
    await expect(deliver({ formId: "f", data, answers: {} })).rejects.toThrow("503");
  });

  it("does not start without the collector's address", async () => {
    vi.stubEnv("VITE_TRIPETTO_COLLECTOR_URL", "");
    await expect(loadFormRunner("tok")).rejects.toThrow(/collector address/);
    vi.stubEnv("VITE_TRIPETTO_COLLECTOR_URL", "/collect");
    await expect(loadFormRunner("tok")).resolves.toHaveProperty("mount");
  });
});
