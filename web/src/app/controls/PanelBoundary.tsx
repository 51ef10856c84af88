import { Component, type ErrorInfo, type ReactNode } from 'react';
import { errorMessage } from '../../engine/host';
import { Button } from './Button';

interface Props {
  children: ReactNode;
}

interface State {
  reason: string | null;
}

export const PANEL_FAILED = 'Dieser Bereich konnte nicht angezeigt werden.';

/**
 * Keeps a render fault inside one area of the desk: the area shows the German notice with the
 * reason, everything else keeps working. "Erneut versuchen" renders the area again (after the
 * state that broke it has changed, that usually succeeds).
 */
export class PanelBoundary extends Component<Props, State> {
  state: State = { reason: null };

  static getDerivedStateFromError(e: unknown): State {
    return { reason: errorMessage(e) || 'unbekannter Fehler' };
  }

  componentDidCatch(e: unknown, info: ErrorInfo): void {
    console.error(PANEL_FAILED, e, info.componentStack);
  }

  render() {
    if (this.state.reason === null) return this.props.children;
    return (
      <div role="alert" data-testid="panel-failed" className="flex flex-col items-start gap-3 rounded-md border border-loss/40 bg-loss/10 p-4 text-sm">
        <p className="text-loss">{PANEL_FAILED}</p>
        <p className="text-muted">Grund: {this.state.reason}</p>
        <Button variant="outline" size="sm" onClick={() => this.setState({ reason: null })}>
          Erneut versuchen
        </Button>
      </div>
    );
  }
}
