/** One card of the Strategies tab: a catalog entry without its configuration. */
export interface CatalogCard {
  id: string;
  label: string;
  source: string;
  timeframe: string;
  group: string;
  thesis: string;
  note: string | null;
  runnable: boolean;
}

/** The catalog's size as the Strategies tab introduces it, and its groups. */
export interface CatalogSize {
  /** Every catalog entry, runnable or not. */
  count: number;
  /** Entries of the vault (ids beginning with "vault-"). */
  vaultCount: number;
  groups: { id: string; label: string }[];
}

/** One answer of the tab's search: the number of matches and the cards of the first ones. */
export interface CatalogPage {
  matches: number;
  cards: CatalogCard[];
}

/** `text` with unpaired UTF-16 surrogates replaced, so any typed or pasted text crosses the JSON bridge. */
export function wellFormed(text: string): string {
  return text.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD');
}
