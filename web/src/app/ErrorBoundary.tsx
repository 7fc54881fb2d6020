// Catches render errors below it, reports them and shows a fallback. It resets when
// `resetKeys` change, so a retried overlay or route renders again.
import { Component, type ErrorInfo, type ReactNode } from "react";
import { reportRenderError } from "./reportError.ts";
import { CrashScreen } from "./screens/CrashScreen.tsx";

export interface ErrorBoundaryProps {
  children?: ReactNode;
  /** An element, or a function of the error; `null` shows nothing. Default: the crash screen. */
  fallback?: ReactNode | ((error: unknown) => ReactNode);
  scope?: string;
  resetKeys?: readonly unknown[];
}

interface State {
  error: unknown;
  failed: boolean;
}

function keysChanged(a: readonly unknown[] = [], b: readonly unknown[] = []): boolean {
  return a.length !== b.length || a.some((value, i) => !Object.is(value, b[i]));
}

export class ErrorBoundary extends Component<ErrorBoundaryProps, State> {
  state: State = { error: null, failed: false };

  static getDerivedStateFromError(error: unknown): State {
    return { error, failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error("ErrorBoundary", error, info.componentStack);
    reportRenderError(error, { boundary: this.props.scope ?? "unknown", componentStack: info.componentStack });
  }

  componentDidUpdate(previous: ErrorBoundaryProps): void {
    if (this.state.failed && keysChanged(previous.resetKeys, this.props.resetKeys)) {
      this.setState({ error: null, failed: false });
    }
  }

  render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    const { fallback } = this.props;
    if (typeof fallback === "function") return fallback(this.state.error);
    if (fallback !== undefined) return fallback;
    return <CrashScreen />;
  }
}

/** Boundary around an overlay: a crash removes the overlay only; reopening it retries. */
export function OverlayBoundary({ name, open, children }: { name: string; open: boolean; children?: ReactNode }) {
  return (
    <ErrorBoundary scope={`app-overlay:${name}`} fallback={null} resetKeys={[open]}>
      {children}
    </ErrorBoundary>
  );
}
