// The state of the desk this build carries, shown in the header and the Downloads tab. A fixed
// text, set when the desk's state changes, not the day the bundle happened to be built.
export const BUILD_STAMP = '2026.09.27';
