// An author name as a paper search, an identifier lookup or a tool result gives it,
// turned into the {last, first} record that citation creation sends. Organisations
// stay whole; "Last, First" and "First Last" orders, initials and name particles
// ("van der", "de la") are recognised, in a fixed order of rules.

export interface PersonName {
  last: string;
  first: string;
}

const ORGANISATION_WORDS = new Set(
  "agency association authority board bureau center centre collaboration college commission committee company consortium corp corporation council department division foundation gmbh group inc initiative institute institution laboratory llc ltd ministry network observatory office organisation organization program programme project school society team trust union university".split(
    " ",
  ),
);
const CONNECTOR_WORDS = new Set(["for", "of", "and", "on", "in"]);
const PARTICLES = new Set("af al bin da das de del della der di do dos du ibn la le van von zu".split(" "));

/** Lower case with every non-letter removed ("Inc." and "inc" compare equal). */
const bare = (word: string) => word.toLowerCase().replace(/\P{L}/gu, "");

// Upper-case letters, each optionally with a full stop, optionally joined by a hyphen
// or en dash: "J.", "J.R.", "J.-P.", "AB".
const INITIALS = /^\p{Lu}\.?(?:[-–]?\p{Lu}\.?)*$/u;

function isInitials(word: string): boolean {
  return INITIALS.test(word) && (word.match(/\p{Lu}/gu)?.length ?? 0) <= 3;
}

const isParticle = (word: string) => PARTICLES.has(bare(word));

export function splitPersonName(name: string): PersonName {
  const text = name.replace(/\s+/gu, " ").trim();
  if (text === "") return { last: "", first: "" };
  const words = text.split(" ");

  const organisational = words.some((w) => ORGANISATION_WORDS.has(bare(w)) || CONNECTOR_WORDS.has(bare(w)));
  if (organisational || (!text.includes(",") && words.length >= 5)) return { last: text, first: "" };

  const comma = text.indexOf(",");
  if (comma > 0) {
    const last = text.slice(0, comma).trim();
    const first = text
      .slice(comma + 1)
      .replace(/,/g, " ")
      .replace(/\s+/g, " ")
      .trim();
    // "J.R., Surname": the initials came first.
    if (isInitials(last) && first !== "" && !isInitials(first)) return { last: first, first: last };
    return { last, first };
  }

  if (words.length === 1) return { last: text, first: "" };

  // "van der Surname J.K.": particles and the surname first, initials after.
  let i = 0;
  while (i < words.length && isParticle(words[i]!)) i++;
  if (i < words.length) {
    const rest = words.slice(i + 1);
    if (rest.length > 0 && rest.every(isInitials) && !isInitials(words[0]!)) {
      return { last: words.slice(0, i + 1).join(" "), first: rest.join(" ") };
    }
  }

  // "Given van Surname": the last word and the particles just before it, never the first word.
  let start = words.length - 1;
  while (start - 1 >= 1 && isParticle(words[start - 1]!)) start--;
  return { last: words.slice(start).join(" "), first: words.slice(0, start).join(" ") };
}
