// The beta application form lives at an outside form service. Its runner sits behind
// this small interface: mount it with the data, hear about a submit, unmount it. It
// loads only when the build carries the service's collector token; tests put their own
// runner in.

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

/** No runner package ships with this build: a token alone cannot start the form. */
const noRunner: FormRunnerLoader = () => Promise.reject(new Error("The form service's runner is not part of this build"));

let loader: FormRunnerLoader = noRunner;

export function setFormRunnerLoader(next: FormRunnerLoader | null): void {
  loader = next ?? noRunner;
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
