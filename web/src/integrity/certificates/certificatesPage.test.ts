import { describe, expect, it } from "vitest";
import { shownCertificates } from "./CertificatesPage.tsx";
import type { CertificateListItem } from "./certificateTypes.ts";

const item = (id: string, title: string, issuedAt: string, revokedAt: string | null = null): CertificateListItem => ({
  certificateId: id,
  documentId: `d-${id}`,
  documentTitle: title,
  issuedAt,
  revokedAt,
  tier: "green",
  score: 90,
  isSample: false,
});

const items = [
  item("a", "Érosion des sols", "2026-02-01T00:00:00Z"),
  item("b", "essay on rivers", "2026-03-01T00:00:00Z", "2026-03-02T00:00:00Z"),
  item("c", "Essay on deltas", "2026-01-01T00:00:00Z"),
];

describe("the certificates shown", () => {
  it.each([
    { what: "newest first", filter: { search: "", status: "all", sort: "issued", order: "desc" }, want: ["b", "a", "c"] },
    { what: "by title, accents and case aside", filter: { search: "", status: "all", sort: "title", order: "asc" }, want: ["a", "c", "b"] },
    { what: "searched in any case", filter: { search: "ESSAY", status: "all", sort: "issued", order: "asc" }, want: ["c", "b"] },
    { what: "active only", filter: { search: "", status: "active", sort: "issued", order: "asc" }, want: ["c", "a"] },
    { what: "revoked only", filter: { search: "", status: "revoked", sort: "issued", order: "asc" }, want: ["b"] },
    { what: "a search that matches nothing", filter: { search: "zebra", status: "all", sort: "issued", order: "asc" }, want: [] },
  ] as const)("$what", ({ filter, want }) => {
    expect(shownCertificates(items, filter, "en").map((c) => c.certificateId)).toEqual(want);
  });
});
