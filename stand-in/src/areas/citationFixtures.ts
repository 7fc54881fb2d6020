// Scripted bibliographic data of the stand-in: what identifier lookups find, what a
// topic search offers, the library's sources with their passages, a Zotero library, and
// a demo document that cites in plain APA text.

export interface Author {
  last: string;
  first: string;
}

export interface Metadata {
  title: string;
  authors: Author[];
  year: number | null;
  journal?: string;
  volume?: string;
  issue?: string;
  pages?: string;
  doi?: string;
  isbn?: string;
  issn?: string;
  url?: string;
  publisher?: string;
  sourceType: string;
  articleType?: string;
  abstract?: string;
  citationCount?: number;
  isOpenAccess?: boolean;
  isRetracted?: boolean;
}

/** Identifier lookups by kind and the identifier as the server normalises it. */
export const LOOKUPS: Record<string, Record<string, Metadata>> = {
  doi: {
    "10.1016/j.jslw.2020.100714": {
      title: "Feedback literacy in second language writing",
      authors: [
        { last: "Lee", first: "Min-jung" },
        { last: "Park", first: "Sun" },
      ],
      year: 2020,
      journal: "Journal of Second Language Writing",
      volume: "49",
      issue: "3",
      pages: "100714",
      doi: "10.1016/j.jslw.2020.100714",
      issn: "1060-3743",
      sourceType: "article",
      articleType: "article",
      citationCount: 1843,
      isOpenAccess: false,
      abstract: "How second language writers learn to use teacher and peer feedback on their drafts.",
    },
    "10.1093/applin/amz041": {
      title: "Retracted: Vocabulary gains from extensive reading",
      authors: [{ last: "Ortega", first: "Lourdes" }],
      year: 2019,
      journal: "Applied Linguistics",
      volume: "40",
      issue: "6",
      pages: "901-925",
      doi: "10.1093/applin/amz041",
      sourceType: "article",
      articleType: "article",
      isRetracted: true,
      citationCount: 120,
    },
  },
  arxiv: {
    "2103.00020": {
      title: "Learning transferable visual models from natural language supervision",
      authors: [
        { last: "Radford", first: "Alec" },
        { last: "Kim", first: "Jong Wook" },
      ],
      year: 2021,
      journal: "arXiv",
      doi: "10.48550/arXiv.2103.00020",
      url: "https://arxiv.org/abs/2103.00020",
      sourceType: "article",
      articleType: "preprint",
      citationCount: 21500,
      isOpenAccess: true,
    },
  },
  pubmed: {
    "31452104": {
      title: "Bilingual experience and executive control over the adult lifespan",
      authors: [
        { last: "Bialystok", first: "Ellen" },
        { last: "Craik", first: "Fergus I. M." },
      ],
      year: 2019,
      journal: "Psychology and Aging",
      volume: "34",
      issue: "5",
      pages: "626-637",
      doi: "10.1037/pag0000369",
      sourceType: "article",
      articleType: "article",
      citationCount: 342,
    },
  },
  isbn: {
    "9780194422062": {
      title: "Teaching and researching writing",
      authors: [{ last: "Hyland", first: "Ken" }],
      year: 2019,
      publisher: "Routledge",
      isbn: "9780194422062",
      sourceType: "book",
      articleType: "book",
      citationCount: 2710,
    },
  },
};

export const TOPIC_CANDIDATES: Array<Metadata & { id: string; source: string }> = [
  {
    id: "cand-feedback",
    source: "openalex",
    title: "Written corrective feedback and second language acquisition",
    authors: [
      { last: "Bitchener", first: "John" },
      { last: "Ferris", first: "Dana R." },
    ],
    year: 2012,
    journal: "Language Teaching",
    doi: "10.1017/S0261444812000213",
    sourceType: "article",
    articleType: "review",
    citationCount: 980,
    isOpenAccess: true,
    abstract:
      "This review brings together two decades of research on written corrective feedback in second language writing and asks which kinds of feedback help learners revise and acquire new forms.",
  },
  {
    id: "cand-genre",
    source: "openalex",
    title: "Genre analysis and academic writing for second language writers",
    authors: [{ last: "Swales", first: "John M." }],
    year: 2004,
    journal: "English for Specific Purposes",
    doi: "10.1016/j.esp.2004.01.001",
    sourceType: "article",
    articleType: "article",
    citationCount: 15400,
    abstract: "Research genres and how novice writers in a second language learn their moves.",
  },
  {
    id: "cand-revision",
    source: "crossref",
    title: "Revision strategies of multilingual graduate writers",
    authors: [
      { last: "van der Berg", first: "J. K." },
      { last: "Ivanova", first: "Olena" },
      { last: "Chen", first: "Li" },
      { last: "Okafor", first: "Ngozi" },
    ],
    year: 2022,
    journal: "Written Communication",
    doi: "10.1177/07410883221001",
    url: "https://journals.example.org/revision",
    sourceType: "article",
    articleType: "article",
    citationCount: 45,
    isOpenAccess: true,
    abstract: "Multilingual graduate writers revise in their first language and their second; this study follows twelve of them through a semester.",
  },
  {
    id: "cand-vocab",
    source: "openalex",
    title: "Academic vocabulary in learner writing",
    authors: [{ last: "Paquot", first: "Magali" }],
    year: 2010,
    publisher: "Continuum",
    sourceType: "book",
    articleType: "book",
    citationCount: 1200,
    abstract: "A corpus study of the academic vocabulary learners use in their essays.",
  },
  {
    id: "cand-translation",
    source: "crossref",
    title: "Translanguaging in academic writing",
    authors: [{ last: "Canagarajah", first: "Suresh" }],
    year: 2011,
    journal: "The Modern Language Journal",
    doi: "10.1111/j.1540-4781.2011.01207.x",
    sourceType: "article",
    articleType: "article",
    citationCount: 3100,
    abstract: "Writers who move between languages while they write use both as resources.",
  },
];

export interface LibrarySource {
  id: string;
  title: string;
  authors: string[];
  year: number;
  container: string | null;
  doi: string | null;
  kind: string;
  status: string;
  byteSize: number | null;
  pageCount: number | null;
  isOpenAccess: boolean;
  passages: Array<{ page: number; pageEnd?: number; text: string; isNote?: boolean }>;
}

export const LIBRARY_SOURCES: LibrarySource[] = [
  {
    id: "src-feedback",
    title: "Peer feedback in multilingual writing classrooms",
    authors: ["Hyland, Ken", "Hyland, Fiona"],
    year: 2019,
    container: "Language Teaching Research",
    doi: "10.1177/1362168819000001",
    kind: "pdf",
    status: "ready",
    byteSize: 842_112,
    pageCount: 18,
    isOpenAccess: true,
    passages: [
      { page: 4, text: "Students who discussed peer comments with their partner revised more of their drafts than students who only read them." },
      { page: 7, pageEnd: 8, text: "Feedback in the writer's first language led to deeper revisions of argument and structure, while feedback in English targeted surface errors." },
      { page: 12, text: "Teachers reported that multilingual writers valued feedback that explained why a change was needed.", isNote: false },
      { page: 12, text: "My note: compare with the revision study.", isNote: true },
    ],
  },
  {
    id: "src-corpus",
    title: "Corpus approaches to academic vocabulary",
    authors: ["Coxhead, Averil"],
    year: 2016,
    container: "Annual Review of Applied Linguistics",
    doi: "10.1017/S0267190516000015",
    kind: "pdf",
    status: "ready",
    byteSize: 1_204_220,
    pageCount: 24,
    isOpenAccess: false,
    passages: [
      { page: 3, text: "The Academic Word List covers about ten percent of the running words in academic texts." },
      { page: 15, text: "Learners who studied discipline-specific word lists used more academic vocabulary in their essays." },
    ],
  },
  {
    id: "src-metadata",
    title: "Writing across languages: a handbook",
    authors: ["Manchón, Rosa M."],
    year: 2020,
    container: "De Gruyter",
    doi: null,
    kind: "reference",
    status: "unindexed",
    byteSize: null,
    pageCount: null,
    isOpenAccess: false,
    passages: [],
  },
];

export interface ZoteroItem {
  id: string;
  title: string;
  authors: Author[];
  year: number;
  journal: string;
}

const SURNAMES = ["Nguyen", "Schmidt", "García", "Kowalski", "Tanaka", "Okonkwo", "Rossi", "Petrov", "Silva", "Haddad"];
const TOPICS = ["feedback", "revision", "genre", "vocabulary", "fluency", "motivation", "translation", "assessment", "corpus", "identity"];

/** Forty-five items, enough for three pages of twenty. */
export const ZOTERO_ITEMS: ZoteroItem[] = Array.from({ length: 45 }, (_, i) => ({
  id: `zot-${String(i + 1).padStart(2, "0")}`,
  title: `Studies of ${TOPICS[i % TOPICS.length]} in second language writing ${i + 1}`,
  authors: [{ last: SURNAMES[i % SURNAMES.length]!, first: "A." }],
  year: 2000 + (i % 24),
  journal: "Journal of Writing Research",
}));

export const MENDELEY_ITEMS: ZoteroItem[] = [
  { id: "men-01", title: "Academic literacies in a global context", authors: [{ last: "Lillis", first: "Theresa" }], year: 2015, journal: "Journal of English for Academic Purposes" },
];

/** A document that cites three sources in plain APA text, once with a page. */
export const DEMO_DOCUMENT = {
  title: "Feedback and revision in second language writing",
  content:
    "<h1>Feedback and revision in second language writing</h1>" +
    "<p>Second language writers revise more when feedback explains its reasons (Lee &amp; Park, 2020). Peer discussion deepens revision (Hyland, 2019, p. 14), and Hyland (2019) argues that teachers should model it.</p>" +
    "<p>Vocabulary instruction also matters (Coxhead, 2016) (Lee &amp; Park, 2020).</p>" +
    "<h2>Works Cited</h2><p>Hyland, K. (2019). Teaching and researching writing. Routledge. (Hyland, 2019)</p>",
  records: [
    {
      title: "Feedback literacy in second language writing",
      authors: [
        { last: "Lee", first: "Min-jung" },
        { last: "Park", first: "Sun" },
      ],
      year: 2020,
      journal: "Journal of Second Language Writing",
      volume: "49",
      issue: "3",
      pages: "100714",
      doi: "10.1016/j.jslw.2020.100714",
      issn: "1060-3743",
      sourceType: "article",
      articleType: "article",
      citationCount: 1843,
    },
    {
      title: "Teaching and researching writing",
      authors: [{ last: "Hyland", first: "Ken" }],
      year: 2019,
      publisher: "Routledge",
      isbn: "9780194422062",
      sourceType: "book",
      articleType: "book",
      sourceUrl: "https://www.routledge.com/9780194422062",
    },
    {
      title: "Corpus approaches to academic vocabulary",
      authors: [{ last: "Coxhead", first: "Averil" }],
      year: 2016,
      journal: "Annual Review of Applied Linguistics",
      volume: "36",
      pages: "1-20",
      doi: "10.1017/S0267190516000015",
      sourceType: "article",
      articleType: "article",
      researchSourceId: "src-corpus",
    },
  ] as Array<Partial<Metadata> & { title: string; authors: Author[]; sourceType: string; sourceUrl?: string; researchSourceId?: string }>,
};
