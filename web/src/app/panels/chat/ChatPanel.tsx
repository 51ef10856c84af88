import { memo, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { Send } from 'lucide-react';
import { Button } from '../../controls/Button';
import { cn } from '../../controls/cn';
import { Card, CardTitle } from '../../shell/Card';
import { coreRules, deskStore, useDesk } from '../../store';

/** The tab "Rido2Zuzuvadi": the conversation, example prompts and the input box. */
export const ChatPanel = memo(function ChatPanel() {
  const msgs = useDesk((s) => s.t2sMsgs);
  const running = useDesk((s) => s.running);
  const [draft, setDraft] = useState('');
  const endRef = useRef<HTMLDivElement>(null);
  const examples = coreRules().strategyTextIntro().examples;

  useEffect(() => {
    endRef.current?.scrollIntoView?.({ behavior: 'smooth', block: 'end' });
  }, [msgs.length]);

  const send = (example?: string) => {
    const text = (example ?? draft).trim();
    if (!text || deskStore().getState().running) return;
    deskStore().getState().applyT2s(text);
    setDraft('');
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === 'Enter' && !e.shiftKey && !e.nativeEvent.isComposing) {
      e.preventDefault();
      send();
    }
  };

  return (
    <Card className="grid gap-3">
      <CardTitle>Rido2Zuzuvadi</CardTitle>
      <div className="flex min-h-[420px] flex-col gap-3" data-testid="chat">
        <p className="text-xs text-muted">
          Strategie in Text beschreiben. Desk setzt nur die genannten Indikatoren und Regeln und startet den Backtest.
          Nachfragen ändern die aktuelle Config.
        </p>
        <div className="flex flex-wrap gap-2">
          {examples.map((ex) => (
            <button
              key={ex}
              type="button"
              disabled={running}
              onClick={() => send(ex)}
              data-testid="chat-example"
              className={cn(
                'max-w-full rounded-sm border border-border px-2 py-1 text-left text-[11px] text-muted transition-colors',
                'hover:border-accent/40 hover:text-fg disabled:pointer-events-none disabled:opacity-40',
              )}
            >
              {ex}
            </button>
          ))}
        </div>
        <div
          className="flex max-h-[420px] flex-col gap-2 overflow-y-auto rounded-md border border-border bg-bg p-3"
          data-testid="chat-messages"
          aria-live="polite"
        >
          {msgs.map((m, i) => (
            <div
              key={i}
              data-role={m.role}
              className={cn(
                'max-w-[92%] whitespace-pre-wrap rounded-md px-3 py-2 text-sm text-fg',
                m.role === 'user' ? 'self-end bg-accent/20' : 'self-start bg-surface-2',
              )}
            >
              {m.text}
            </div>
          ))}
          <div ref={endRef} />
        </div>
        <div className="flex items-end gap-2">
          <textarea
            rows={3}
            value={draft}
            disabled={running}
            onChange={(e) => setDraft(e.target.value)}
            onKeyDown={onKeyDown}
            placeholder="z. B. EMA 21/55 Kreuz, Trend 200, ATR-Stop 2,5, nur Long, 4h …"
            aria-label="Strategie beschreiben"
            data-testid="chat-input"
            className={cn(
              'min-h-[72px] w-full resize-y rounded-sm border border-border bg-bg px-3 py-2 text-sm text-fg outline-none',
              'focus:border-accent/50 focus:ring-2 focus:ring-accent/30 disabled:opacity-40',
            )}
          />
          <Button variant="default" disabled={running || !draft.trim()} onClick={() => send()} data-testid="chat-send">
            <Send className="size-4" aria-hidden />
            Senden
          </Button>
        </div>
      </div>
    </Card>
  );
});
