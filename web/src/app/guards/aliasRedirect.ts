// Old and alternative paths lead to their current ones, keeping the query; the sign-in
// aliases keep the fragment too, minus its parameter `d`.

export type FragmentRule = "drop" | "keep" | "withoutD";

export function fragmentWithoutD(hash: string): string {
  const body = hash.startsWith("#") ? hash.slice(1) : hash;
  if (!body) return "";
  const kept = body.split("&").filter((part) => part !== "" && part.split("=")[0] !== "d");
  return kept.length ? "#" + kept.join("&") : "";
}

export function aliasTarget(to: string, search: string, hash: string, fragment: FragmentRule): string {
  const tail = fragment === "keep" ? hash : fragment === "withoutD" ? fragmentWithoutD(hash) : "";
  return to + search + tail;
}
