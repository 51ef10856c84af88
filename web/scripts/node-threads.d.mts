export function threadedNodeFactory(): Promise<{
  create: (options: object) => Promise<unknown>;
  settings: object;
  terminate: () => void;
}>;
