// The beta application form's answers go to an outside form service. Its runner sits
// behind this small interface: mount it with the data, hear about a submit, unmount it.
// It loads only when the build carries the service's token (and the collector's
// address); tests put their own runner in.

export interface FormRunnerData {
  uid: string;
  ref: string;
  source: "beta_gate";
}

export interface MountedForm {
  unmount(): void;
}

export interface FormRunner {
  /** Rejects when the form cannot start. */
  mount(element: HTMLElement, data: FormRunnerData, events: { onSubmit(): void }): Promise<MountedForm>;
}

export type FormRunnerLoader = (token: string) => Promise<FormRunner>;

/** Where the answers go: the form service's collector, a build-time setting beside the token. */
export function formCollectorUrl(): string | null {
  const url = import.meta.env.VITE_TRIPETTO_COLLECTOR_URL;
  return typeof url === "string" && url.trim() !== "" ? url.trim() : null;
}

/** This build's own runner: the application form drawn from its definition. */
const buildRunner: FormRunnerLoader = async (token) => {
  const collector = formCollectorUrl();
  if (!collector) throw new Error("The form service's collector address is not configured in this build");
  const [{ fieldsFormRunner }, { BETA_APPLICATION_FORM, collectorDelivery }] = await Promise.all([
    import("./FieldsFormRunner.tsx"),
    import("./applicationForm.ts"),
  ]);
  return fieldsFormRunner(BETA_APPLICATION_FORM, collectorDelivery(collector, token));
};

let loader: FormRunnerLoader = buildRunner;

export function setFormRunnerLoader(next: FormRunnerLoader | null): void {
  loader = next ?? buildRunner;
}

export function formServiceToken(): string | null {
  const token = import.meta.env.VITE_TRIPETTO_TOKEN;
  return typeof token === "string" && token.trim() !== "" ? token.trim() : null;
}

export function loadFormRunner(token: string): Promise<FormRunner> {
  return loader(token);
}

export function referralCookie(cookies: string = typeof document === "undefined" ? "" : document.cookie): string {
  for (const part of cookies.split(";")) {
    const [name, ...rest] = part.trim().split("=");
    if (name === "kestro_ref") return decodeURIComponent(rest.join("="));
  }
  return "";
}
