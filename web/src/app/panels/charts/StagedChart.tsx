import { useRef, type ReactNode } from 'react';
import { useStaged, useStagedWidth } from './staged';

/**
 * A chart's box of a fixed height: the plot inside is drawn with the box's width, and a new value
 * or width reaches it in a task of its own (see staged).
 */
export function StagedChart<T>({
  value,
  height,
  testId,
  plot,
}: {
  value: T;
  height: number;
  testId: string;
  plot: (value: T, width: number) => ReactNode;
}) {
  const box = useRef<HTMLDivElement>(null);
  const width = useStagedWidth(box);
  const shown = useStaged(value);
  return (
    <div ref={box} style={{ height }} data-testid={testId}>
      {shown !== undefined && width > 0 && plot(shown, width)}
    </div>
  );
}
