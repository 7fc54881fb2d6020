import { describe, expect, it } from "vitest";
import { droppedCitationPrefill, identifierKind, parseManualAuthors } from "./identifier.ts";

describe("what kind of identifier was pasted", () => {
  it.each([
    ["10.1016/j.jslw.2020.100714", "doi"],
    ["https://doi.org/10.1016/j.jslw.2020.100714", "doi"],
    ["dx.doi.org/10.1093/applin/amz041", "doi"],
    ["10.12/short", "url"],
    ["arXiv:2103.00020", "arxiv"],
    ["2103.00020v2", "arxiv"],
    ["https://arxiv.org/pdf/2103.00020", "arxiv"],
    ["hep-th/9901001v1", "arxiv"],
    ["math.GT/0309136", "arxiv"],
    ["PMID: 31452104", "pubmed"],
    ["https://pubmed.ncbi.nlm.nih.gov/31452104/", "pubmed"],
    ["31452104", "pubmed"],
    ["978-0-19-442206-2", "isbn"],
    ["ISBN 0-19-442206-X", "isbn"],
    ["12345678", "pubmed"],
    ["123456789", "url"],
    ["https://example.org/paper", "url"],
  ])("%s is %s", (input, kind) => {
    expect(identifierKind(input)).toBe(kind);
  });

  it("takes dropped links and DOIs, nothing else", () => {
    expect(droppedCitationPrefill("https://doi.org/10.1016/x.1")).toEqual({ url: "https://doi.org/10.1016/x.1", doi: "10.1016/x.1" });
    expect(droppedCitationPrefill("https://example.org/a")).toEqual({ url: "https://example.org/a" });
    expect(droppedCitationPrefill("javascript:alert(1)")).toBeNull();
    expect(droppedCitationPrefill("two words")).toBeNull();
  });
});

describe("the manual form's authors", () => {
  it.each([
    ["Hyland, Ken; Min-jung Lee", [{ last: "Hyland", first: "Ken" }, { last: "Lee", first: "Min-jung" }]],
    ["", [{ last: "Unknown", first: "•" }]],
    [", Ana; Plato", [{ last: "U", first: "Ana" }, { last: "Plato", first: "•" }]],
    ["Smith,", [{ last: "Smith", first: "•" }]],
  ])("%s", (text, authors) => {
    expect(parseManualAuthors(text)).toEqual(authors);
  });
});
