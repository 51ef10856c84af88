const GZIP_UNAVAILABLE = 'Dieser Browser kann gzip nicht entpacken. Bitte Edge oder Chrome.';

/** gzip-decompressed bytes, through the platform's decompression stream. */
export async function gunzipBytes(bytes: Uint8Array): Promise<Uint8Array> {
  if (typeof DecompressionStream === 'undefined') throw new Error(GZIP_UNAVAILABLE);
  const stream = new Blob([bytes as BlobPart]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

/** True when the bytes start with the gzip magic 31, 139. */
export function isGzip(bytes: Uint8Array): boolean {
  return bytes.length >= 2 && bytes[0] === 31 && bytes[1] === 139;
}
