import { memo } from 'react';
import { BUILD_STAMP } from '../../shell/buildStamp';
import { Card, CardTitle } from '../../shell/Card';

/** The tab "Downloads": which build is running. The desktop build is what the user already runs. */
export const DownloadsPanel = memo(function DownloadsPanel() {
  return (
    <Card className="grid gap-2">
      <CardTitle>Downloads</CardTitle>
      <p className="text-sm">Windows-Desktop mit dem aktuellen Stand der App. Zip enthält Lodrin.exe — entpacken und starten.</p>
      <p className="text-sm text-muted">Du nutzt bereits die Desktop-Version · Stand {BUILD_STAMP}.</p>
      <p className="text-xs text-subtle">Stand {BUILD_STAMP} · BTCUSDT Perp · Isolated</p>
    </Card>
  );
});
