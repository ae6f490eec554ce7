import { Component, type ErrorInfo, type ReactNode } from "react";

type State = { error: Error | null };

export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error("[ErrorBoundary]", error, info.componentStack);
  }

  render(): ReactNode {
    const { error } = this.state;
    if (!error) return this.props.children;
    return (
      <main className="container">
        <div className="error pad error-boundary">
          <strong className="error-boundary-title">Something broke while rendering.</strong>
          <div className="error-boundary-message">{error.message}</div>
          <pre className="error-boundary-stack">{error.stack}</pre>
          <button type="button" className="link" onClick={() => this.setState({ error: null })}>
            Retry
          </button>
        </div>
      </main>
    );
  }
}
