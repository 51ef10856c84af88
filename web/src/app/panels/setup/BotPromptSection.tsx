import { useEffect, useMemo, useRef, useState } from 'react';
import { Copy } from 'lucide-react';
import type { BacktestResult, StrategyConfig } from '../../../engine/types';
import { Button } from '../../controls/Button';
import { coreRules, useDesk } from '../../store';
import { buildBotPrompt } from './botPrompt';
import { usePanelFacts } from './panelFacts';

export const COPIED_FLAG_MS = 1800;
const TEXTAREA_ID = 'lodrin-bot-prompt';

/** Writes the text to the clipboard; when refused, copies the selected text area instead. */
async function copyText(text: string): Promise<void> {
  try {
    if (!navigator.clipboard) throw new Error('no clipboard');
    await navigator.clipboard.writeText(text);
  } catch {
    const area = document.getElementById(TEXTAREA_ID) as HTMLTextAreaElement | null;
    if (area) {
      area.focus();
      area.select();
      document.execCommand('copy');
    }
  }
}

/** The brief for the configuration as the panel shows it (`normalized` when known) and its result. */
function promptText(cfg: StrategyConfig, normalized: StrategyConfig | null, result: BacktestResult | null): string {
  const rules = coreRules();
  const label = rules.tables().timeframes.find((t) => t.id === cfg.timeframe)?.label ?? cfg.timeframe;
  const brief = normalized ?? rules.normalizeConfig(cfg);
  return buildBotPrompt(brief, result, label, rules.tables().signalFamilies, rules.fixedMargin(brief));
}

/** The foot of the setup panel: the execution brief for the bot, shown and copied on request. */
export function BotPromptSection() {
  const cfg = useDesk((s) => s.cfg);
  const { normalized } = usePanelFacts();
  const result = useDesk((s) => s.result);
  const [open, setOpen] = useState(false);
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  // Written only while it shows: closed, the section costs nothing when a result or the
  // configuration changes (every publication re-rendered it); the button writes it when pressed.
  const text = useMemo(() => (open ? promptText(cfg, normalized, result) : ''), [open, cfg, normalized, result]);

  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);

  const copy = async (value: string) => {
    await copyText(value);
    setCopied(true);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_FLAG_MS);
  };

  return (
    <section aria-label="Bot-Prompt" className="grid gap-3">
      <Button
        variant={open ? 'default' : 'outline'}
        className="w-full"
        onClick={() => {
          setOpen(true);
          void copy(open ? text : promptText(cfg, normalized, result));
        }}
      >
        <Copy className="size-4" aria-hidden />
        {copied ? 'Kopiert' : 'Bot-Prompt'}
      </Button>
      {open && (
        <div className="grid gap-2">
          <p className="text-[11px] font-medium tracking-[0.14em] text-subtle uppercase">DIZ IDAZ — Bot-Prompt</p>
          <p className="text-xs leading-snug text-subtle">
            Immer: Du bist DIZ IDAZ auf Hyperliquid MAINNET, nur BTC Perp. ISOLATED, Hebel und anderes wird vom Programm vorgegeben. Prompt
            kopieren und an den Bot übergeben.
          </p>
          <textarea
            id={TEXTAREA_ID}
            aria-label="DIZ IDAZ — Bot-Prompt"
            readOnly
            rows={14}
            value={text}
            onFocus={(e) => e.currentTarget.select()}
            className="w-full resize-y rounded-sm border border-border bg-bg p-2 font-mono text-[11px] leading-relaxed text-fg outline-none focus:border-accent/50 focus:ring-2 focus:ring-accent/30"
          />
          <Button variant="outline" size="sm" onClick={() => void copy(text)}>
            <Copy className="size-3.5" aria-hidden />
            {copied ? 'In Zwischenablage kopiert' : 'Prompt kopieren'}
          </Button>
        </div>
      )}
    </section>
  );
}
