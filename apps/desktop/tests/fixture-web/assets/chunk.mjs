export function describe(native) {
  return native ? "bridge present" : "no bridge";
}
