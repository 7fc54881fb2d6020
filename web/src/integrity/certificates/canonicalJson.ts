// The exact bytes a certificate's signature covers: JSON with every object's keys sorted
// by UTF-16 code units and no white space, so the server and any verifier agree on them
// whatever order the fields travelled in.

export function canonicalJson(value: unknown): string {
  if (Array.isArray(value)) return `[${value.map(canonicalJson).join(",")}]`;
  if (value !== null && typeof value === "object") {
    const record = value as Record<string, unknown>;
    // The default sort compares UTF-16 code units, which is the order wanted.
    const keys = Object.keys(record).filter((key) => record[key] !== undefined).sort();
    return `{${keys.map((key) => `${JSON.stringify(key)}:${canonicalJson(record[key])}`).join(",")}}`;
  }
  return JSON.stringify(value) ?? "null";
}
