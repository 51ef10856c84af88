import { memo } from 'react';
import { Button } from '../../controls/Button';
import { useDesk } from '../../store';
import { Card, CardTitle } from '../../shell/Card';
import { exhaustedText } from '../overview/overviewTexts';
import { downloadTradeCsv } from './tradeCsv';
import { TradeTable } from './TradeTable';

const NO_TRADES: never[] = [];

/** The tab "Trades": the trade log with its CSV export. */
export const TradesPanel = memo(function TradesPanel() {
  const result = useDesk((s) => s.result);
  return (
    <Card>
      <div className="mb-3 flex min-h-9 items-center justify-between gap-2">
        <CardTitle>Trade-Log</CardTitle>
        {result && (
          <Button variant="outline" size="sm" onClick={() => downloadTradeCsv(result.trades)}>
            CSV
          </Button>
        )}
      </div>
      <TradeTable trades={result?.trades ?? NO_TRADES} exhausted={result ? exhaustedText(result) : null} />
    </Card>
  );
});
