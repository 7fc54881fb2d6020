import { describe, expect, it } from "vitest";
import { splitPersonName } from "./splitPersonName.ts";

describe("splitting an author's name", () => {
  it.each([
    // blank
    { name: "   ", last: "", first: "" },
    // organisations: an organisation or connector word, any case, punctuation ignored
    { name: "World Health ORGANIZATION", last: "World Health ORGANIZATION", first: "" },
    { name: "Acme Inc.", last: "Acme Inc.", first: "" },
    { name: "Friends of Earth", last: "Friends of Earth", first: "" },
    // five words or more without a comma stay whole
    { name: "van der Berg J. K.", last: "van der Berg J. K.", first: "" },
    { name: "Ana Maria Luisa Garcia Lopez Ortega", last: "Ana Maria Luisa Garcia Lopez Ortega", first: "" },
    // comma form; further commas become spaces
    { name: "Surname, Given, Jr.", last: "Surname", first: "Given Jr." },
    { name: "  Smith ,   John  ", last: "Smith", first: "John" },
    { name: "J.R., Tolkien", last: "Tolkien", first: "J.R." },
    { name: "J. R., Tolkien", last: "J. R.", first: "Tolkien" },
    { name: "J.-P., Sartre", last: "Sartre", first: "J.-P." },
    // a comma as the first character is not the comma form
    { name: ",Smith", last: ",Smith", first: "" },
    // one word
    { name: "Plato", last: "Plato", first: "" },
    // leading particles, then initials
    { name: "van der Waals J.K.", last: "van der Waals", first: "J.K." },
    { name: "Smith J. R.", last: "Smith", first: "J. R." },
    // initials first are not a surname: the last word is
    { name: "AB Surname", last: "Surname", first: "AB" },
    { name: "J. Smith", last: "Smith", first: "J." },
    // particles before the last word go with it, never the first word
    { name: "Given van Surname", last: "van Surname", first: "Given" },
    { name: "Given de la Surname", last: "de la Surname", first: "Given" },
    { name: "De Gaulle", last: "Gaulle", first: "De" },
    // other scripts
    { name: "Лев Николаевич Толстой", last: "Толстой", first: "Лев Николаевич" },
    { name: "Толстой, Лев", last: "Толстой", first: "Лев" },
    { name: "Толстой Л.Н.", last: "Толстой", first: "Л.Н." },
  ])("$name → $last / $first", ({ name, last, first }) => {
    expect(splitPersonName(name)).toEqual({ last, first });
  });
});
