import { createRef, type RefObject } from 'react';
import { LineDrawShape, type LineDrawShapeProps } from 'recharts';

/** Where the curves' path elements go instead of Recharts' own ref: nothing reads it. */
const unread = createRef<SVGPathElement>() as RefObject<SVGPathElement>;

/**
 * A line's curve as Recharts draws it, without handing its path element back to Recharts: it
 * measures that element (`getTotalLength`, a walk along the whole previous curve) on every render to
 * draw lines in by animation, which these charts never do — milliseconds per line in the task that
 * draws a new result.
 */
export function unmeasuredLine(props: LineDrawShapeProps) {
  return <LineDrawShape {...props} pathRef={unread} />;
}
