// The date of the build (YYYY.MM.DD, UTC), written into the bundle by the build.
declare const __BUILD_STAMP__: string;

export const BUILD_STAMP: string = __BUILD_STAMP__;
