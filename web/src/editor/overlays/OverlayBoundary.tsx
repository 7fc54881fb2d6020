// Each overlay of the editing surface fails alone: it renders nothing and the editor
// keeps working; a new document or editor gives it a fresh start.
import { Component, type ReactNode } from "react";

export class OverlayBoundary extends Component<{ name: string; resetKey: unknown; children: ReactNode }, { failed: boolean; key: unknown }> {
  state = { failed: false, key: this.props.resetKey };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  static getDerivedStateFromProps(props: { resetKey: unknown }, state: { failed: boolean; key: unknown }) {
    return props.resetKey !== state.key ? { failed: false, key: props.resetKey } : null;
  }

  componentDidCatch(error: unknown) {
    console.error(`editor-overlay:${this.props.name}`, error);
  }

  render() {
    return this.state.failed ? null : this.props.children;
  }
}
