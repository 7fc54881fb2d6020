// A short fingerprint of a text that only tells whether it changed: over UTF-16 code
// units, starting at 5381, h = ((h * 33) mod 2^32) XOR unit, in lower-case hex.
export function textHash(text: string): string {
  let h = 5381;
  for (let i = 0; i < text.length; i++) h = (Math.imul(h, 33) ^ text.charCodeAt(i)) >>> 0;
  return h.toString(16);
}
