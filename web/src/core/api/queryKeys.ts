// Keys of the query cache: family first, so invalidating a family prefix reaches all
// its members. Absent optional arguments become a fixed placeholder so keys compare.
type Params = Record<string, unknown>;

export const queryKeys = {
  billing: {
    all: ["billing"] as const,
    wordPacks: ["billing", "word-packs"] as const,
    deadlinePass: ["billing", "deadline-pass"] as const,
    trialAnswer: ["billing", "trial-answer"] as const,
  },
  config: {
    all: ["config"] as const,
    modules: ["config", "modules"] as const,
    runtime: ["config", "runtime"] as const,
  },
  user: {
    all: ["user"] as const,
    me: ["user", "me"] as const,
    usage: ["user", "usage"] as const,
    quota: ["user", "quota"] as const,
    profile: ["user", "profile"] as const,
    apiKeys: ["user", "api-keys"] as const,
    sessions: ["user", "sessions"] as const,
    uiPrefs: ["user", "ui-prefs"] as const,
    aiTiers: ["user", "ai-tiers"] as const,
  },
  plans: { all: ["plans"] as const },
  searchHistory: (userId: string) => ["search-history", userId] as const,
  referral: {
    all: ["referral"] as const,
    me: ["referral", "me"] as const,
    cash: ["referral", "cash"] as const,
  },
  beta: {
    all: ["beta"] as const,
    status: ["beta", "status"] as const,
    inviteSlots: ["beta", "invite-slots"] as const,
    validateInvite: (code: string) => ["beta", "validate-invite", code] as const,
  },
  setup: {
    all: ["setup"] as const,
    view: ["setup", "view"] as const,
    myModules: ["setup", "my-modules"] as const,
  },
  onboarding: {
    all: ["onboarding"] as const,
    progress: ["onboarding", "progress"] as const,
    checklist: ["onboarding", "checklist"] as const,
    sampleContentStatus: (id: string) => ["onboarding", "sample-content-status", id] as const,
  },
  plagiarism: {
    all: ["plagiarism"] as const,
    availability: ["plagiarism", "availability"] as const,
  },
  documents: {
    all: ["documents"] as const,
    list: (params?: Params) => ["documents", "list", params ?? {}] as const,
    detail: (id: string) => ["documents", "detail", id] as const,
    content: (id: string) => ["documents", "content", id] as const,
    shares: (id: string) => ["documents", "shares", id] as const,
    images: (id: string) => ["documents", "images", id] as const,
    recent: ["documents", "recent"] as const,
    search: (query: string) => ["documents", "search", query] as const,
  },
  export: {
    all: ["export"] as const,
    settings: (id: string) => ["export", "settings", id] as const,
    preferences: ["export", "preferences"] as const,
  },
  folders: {
    all: ["folders"] as const,
    tree: ["folders", "tree"] as const,
  },
  library: {
    all: ["library"] as const,
    tree: (id?: string | null) => ["library", "tree", id ?? null] as const,
  },
  research: {
    all: ["research"] as const,
    sources: (id?: string | null) => ["research", "sources", id ?? "all"] as const,
    source: (id: string) => ["research", "source", id] as const,
    notes: (id?: string | null) => ["research", "notes", id ?? "all"] as const,
  },
  drafts: {
    all: ["drafts"] as const,
    forDocument: (id: string) => ["drafts", "for-document", id] as const,
    detail: (id: string) => ["drafts", "detail", id] as const,
  },
  projects: {
    all: ["projects"] as const,
    list: ["projects", "list"] as const,
    inbox: ["projects", "inbox"] as const,
    hub: (id: string) => ["projects", "hub", id] as const,
    forArtifact: (type: string, id: string) => ["projects", "for-artifact", type, id] as const,
    forArtifacts: (batch: readonly unknown[]) => ["projects", "for-artifacts", batch] as const,
  },
  tags: {
    all: ["tags"] as const,
    list: ["tags", "list"] as const,
    forArtifact: (type: string, id: string) => ["tags", "for-artifact", type, id] as const,
    forArtifacts: (batch: readonly unknown[]) => ["tags", "for-artifacts", batch] as const,
    artifacts: (id: string) => ["tags", "artifacts", id] as const,
  },
  templates: {
    all: ["templates"] as const,
    detail: (id: string) => ["templates", "detail", id] as const,
    instanceByDocument: (id: string) => ["templates", "instance-by-document", id] as const,
    instance: (id: string) => ["templates", "instance", id] as const,
  },
  translation: {
    all: ["translation"] as const,
    results: ["translation", "results"] as const,
    cache: (
      text: string,
      sourceLanguage: string,
      targetLanguage: string,
      requestType?: string | null,
      context?: string | null,
      variants?: number | string | null,
    ) =>
      [
        "translation",
        "cache",
        text,
        sourceLanguage,
        targetLanguage,
        requestType ?? "auto",
        context ?? "",
        variants ?? "auto",
      ] as const,
    glossary: ["translation", "glossary"] as const,
    detect: (text: string) => ["translation", "detect", text] as const,
  },
  notifications: {
    all: ["notifications"] as const,
    list: (archived = false) => ["notifications", "list", archived] as const,
    preferences: ["notifications", "preferences"] as const,
  },
  authorship: {
    all: ["authorship"] as const,
    metrics: (id: string) => ["authorship", "metrics", id] as const,
    checklist: (id: string) => ["authorship", "checklist", id] as const,
    certificates: ["authorship", "certificates"] as const,
    /** Under the list's key, so invalidating the list reaches every document's certificates. */
    documentCertificates: (id: string) => ["authorship", "certificates", "document", id] as const,
    publicCertificate: (id: string) => ["publicCertificate", id] as const,
    signatureCheck: (id: string) => ["certSignatureVerify", id] as const,
  },
  vocabulary: {
    all: ["vocabulary"] as const,
    lists: ["vocabulary", "list"] as const,
    list: (state?: string | null, page?: number | null, userId?: string | null) =>
      ["vocabulary", "list", state ?? "all", page ?? 1, userId ?? null] as const,
    pages: (state?: string | null, userId?: string | null) => ["vocabulary", "list", state ?? "all", "pages", userId ?? null] as const,
    due: (options: { limit?: number | null; saved?: boolean | null; hasTarget?: boolean | null } = {}) =>
      ["vocabulary", "due", options.limit ?? "default", options.saved ?? "any", options.hasTarget ?? "any"] as const,
  },
  roadmap: {
    all: ["roadmap"] as const,
    columns: ["roadmap", "columns"] as const,
    boards: ["roadmap", "boards"] as const,
    posts: (filter: Params = {}) => ["roadmap", "posts", filter] as const,
    post: (id: string) => ["roadmap", "post", id] as const,
    myVotes: ["roadmap", "my-votes"] as const,
  },
  referenceManagers: {
    all: ["reference-managers"] as const,
    connections: ["reference-managers", "connections"] as const,
    items: (provider?: string | null, query?: string | null, page?: number | null) =>
      ["reference-managers", "items", provider ?? "", query ?? "", page ?? 1] as const,
  },
  citations: {
    all: ["citations"] as const,
    list: (id: string) => ["citations", "list", id] as const,
    settings: (id: string) => ["citations", "settings", id] as const,
    references: (id: string, format?: string | null) => ["citations", "references", id, format ?? ""] as const,
  },
  sharing: {
    all: ["sharing"] as const,
    public: (token: string) => ["sharing", "public", token] as const,
  },
  cowriter: {
    all: ["cowriter"] as const,
    session: (id: string) => ["cowriter", "session", id] as const,
    sessions: (
      options: { documentId?: string | null; q?: string | null; pinned?: boolean | null; includeArchived?: boolean | null } = {},
    ) =>
      [
        "cowriter",
        "sessions",
        {
          documentId: options.documentId ?? null,
          q: options.q ?? "",
          pinned: options.pinned ?? false,
          includeArchived: options.includeArchived ?? false,
        },
      ] as const,
    skills: ["cowriter", "skills"] as const,
    customSkills: ["cowriter", "custom-skills"] as const,
  },
  rewrite: {
    all: ["rewrite"] as const,
    history: (limit?: number | null, offset?: number | null) => ["rewrite", "history", limit ?? 20, offset ?? 0] as const,
    historyItem: (id: string) => ["rewrite", "history-item", id] as const,
  },
} as const;
