// Three cards above the list: a welcome for returning early writers, a celebration
// when a writer comes back on a new day, and the writing map of recurring notes.
import { useQuery } from "@tanstack/react-query";
import { X } from "lucide-react";
import { Dialog } from "radix-ui";
import { useEffect, useRef, useState } from "react";
import { Link, useNavigate } from "react-router";
import { useStore } from "zustand";
import { z } from "zod";
import { apiClient, type Envelope } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { trackEvent } from "../../core/analytics/analytics.ts";
import { useBrand } from "../../core/brand/BrandContext.tsx";
import { useRuntimeConfig } from "../../core/flags/hooks.ts";
import { useT } from "../../core/i18n/useT.ts";
import { authStore } from "../../core/session/authStore.ts";
import type { UserProfile } from "../../core/session/userProfile.ts";
import { listDocuments } from "../../core/documents/documentsApi.ts";
import { Button } from "../../ui/Button.tsx";

const DAY_MS = 24 * 60 * 60 * 1000;
const NO_END_DAYS = 90;

function stored(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}
function store(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // Without storage the card shows again next time; nothing else depends on it.
  }
}

/** Days of the boost left, rounded up; 0 once past; 90 when no end is known. */
export function boostDaysLeft(until: string | null, now: Date): number {
  if (!until) return NO_END_DAYS;
  const end = Date.parse(until);
  if (Number.isNaN(end)) return NO_END_DAYS;
  return Math.max(0, Math.ceil((end - now.getTime()) / DAY_MS));
}

function WelcomeBack({ user }: { user: UserProfile }) {
  const t = useT();
  const brand = useBrand();
  const key = `kestro.welcomeBack.dismissed.${user.id}`;
  const [dismissed, setDismissed] = useState(() => stored(key) === "1");
  if (dismissed || !user.legacySignupYear || user.tierBoost !== "smart") return null;
  const days = boostDaysLeft(user.tierBoostUntil, new Date());
  return (
    <section className="home-card-note" aria-label={t("home.welcome_back_title", { brand: brand.name, year: user.legacySignupYear })}>
      <div>
        <p className="home-card-note__title">{t("home.welcome_back_title", { brand: brand.name, year: user.legacySignupYear })}</p>
        <p className="home-card-note__body">
          {t("home.welcome_back_body", { days: days === 1 ? t("home.welcome_back_day") : t("home.welcome_back_days", { count: days }) })}
        </p>
      </div>
      <button
        type="button"
        className="home-row__menu"
        aria-label={t("home.welcome_back_dismiss")}
        onClick={() => {
          store(key, "1");
          setDismissed(true);
        }}
      >
        <X size={16} aria-hidden="true" />
      </button>
    </section>
  );
}

/** Today as the calendar date in UTC. */
export function utcDay(now: Date): string {
  return now.toISOString().slice(0, 10);
}

/** Whether to celebrate a return, and how many days the writer was away. */
export function returnVisit(previous: string | null, today: string, celebrated: boolean): number | null {
  if (!previous || celebrated || previous >= today) return null;
  return Math.round((Date.parse(today) - Date.parse(previous)) / DAY_MS);
}

const PARTICLES = 90;
const BURST_MS = 1600;

function confetti(): void {
  if (typeof window === "undefined" || window.matchMedia?.("(prefers-reduced-motion: reduce)").matches) return;
  const canvas = document.createElement("canvas");
  canvas.className = "home-confetti";
  canvas.width = window.innerWidth;
  canvas.height = window.innerHeight;
  document.body.appendChild(canvas);
  const context = canvas.getContext("2d");
  if (!context) {
    canvas.remove();
    return;
  }
  const style = getComputedStyle(document.documentElement);
  const colours = ["--primary-main", "--warning", "--info", "--success"].map((v) => style.getPropertyValue(v).trim() || "#1f7a5a");
  const pieces = Array.from({ length: PARTICLES }, (_, i) => {
    const left = i % 2 === 0;
    return {
      x: left ? 0 : canvas.width,
      y: canvas.height,
      vx: (left ? 1 : -1) * (2 + Math.random() * 6),
      vy: -(8 + Math.random() * 10),
      size: 4 + Math.random() * 5,
      colour: colours[i % colours.length]!,
    };
  });
  const start = performance.now();
  const frame = (at: number) => {
    const elapsed = at - start;
    context.clearRect(0, 0, canvas.width, canvas.height);
    // Fades over the last third.
    context.globalAlpha = Math.min(1, Math.max(0, (BURST_MS - elapsed) / (BURST_MS / 3)));
    for (const p of pieces) {
      p.x += p.vx;
      p.y += p.vy;
      p.vy += 0.35;
      context.fillStyle = p.colour;
      context.fillRect(p.x, p.y, p.size, p.size * 0.6);
    }
    if (elapsed < BURST_MS) requestAnimationFrame(frame);
    else canvas.remove();
  };
  requestAnimationFrame(frame);
}

function ReturnCelebration({ user, welcomeDocumentId }: { user: UserProfile; welcomeDocumentId: string | null }) {
  const t = useT();
  const navigate = useNavigate();
  const [open, setOpen] = useState(false);
  const checked = useRef<string | null>(null);
  useEffect(() => {
    if (checked.current === user.id) return;
    checked.current = user.id;
    const dayKey = `kestro.lastVisitDay.${user.id}`;
    const celebratedKey = `kestro.returnCelebrated.${user.id}`;
    const today = utcDay(new Date());
    const away = returnVisit(stored(dayKey), today, stored(celebratedKey) === "1");
    store(dayKey, today);
    if (away === null) return;
    store(celebratedKey, "1");
    trackEvent("return.celebrated", { days_away: away });
    confetti();
    setOpen(true);
  }, [user.id]);

  const continueWriting = async () => {
    trackEvent("return.celebration_continued");
    setOpen(false);
    try {
      const latest = await listDocuments({ sort: "updatedAt", order: "desc", limit: 10 });
      const pick = latest.items.find((d) => !d.isSample && d.wordCount >= 20);
      void navigate(pick ? `/documents/${pick.id}` : welcomeDocumentId ? `/documents/${welcomeDocumentId}` : "/documents");
    } catch {
      void navigate(welcomeDocumentId ? `/documents/${welcomeDocumentId}` : "/documents");
    }
  };

  return (
    <Dialog.Root
      open={open}
      onOpenChange={(next) => {
        if (!next) trackEvent("return.celebration_dismissed");
        setOpen(next);
      }}
    >
      <Dialog.Portal>
        <Dialog.Overlay className="k-dialog-backdrop" />
        <Dialog.Content className="k-dialog">
          <Dialog.Title className="k-dialog__title">{t("home.return_title")}</Dialog.Title>
          <Dialog.Description className="k-dialog__description">{t("home.return_body")}</Dialog.Description>
          <div className="k-dialog__actions">
            <Dialog.Close asChild>
              <Button variant="ghost">{t("home.return_not_now")}</Button>
            </Dialog.Close>
            <Button variant="brand" onClick={() => void continueWriting()}>
              {t("home.return_continue")}
            </Button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

const BUCKETS = ["punctuation", "spelling", "word_choice", "agreement", "verb_form", "articles_prepositions", "capitalization", "style", "other"];
const writingMapSchema = z.object({
  scans: z.number().int().catch(0),
  buckets: z.array(z.object({ bucket: z.string(), found: z.number().catch(0), fixed: z.number().catch(0) })).catch([]),
  last: z.object({ at: z.string(), found: z.number().catch(0) }).nullable().catch(null),
  previous: z.object({ at: z.string(), found: z.number().catch(0) }).nullable().catch(null),
});
const SHOWN_KEY = "kestro.writingMap.shown";
const DISMISSED_KEY = "kestro.writingMap.dismissed";

function WritingMap() {
  const t = useT();
  const enabled = useRuntimeConfig().writingMapEnabled === true;
  const map = useQuery({
    queryKey: ["grammar", "writing-map"],
    queryFn: async () => writingMapSchema.parse((await apiClient.get<Envelope<unknown>>(apiEndpoints.grammar.writingMap)).data.data),
    staleTime: 5 * 60_000,
    retry: false,
    enabled,
  });
  const [dismissedAt, setDismissedAt] = useState(() => stored(DISMISSED_KEY));
  const data = map.data;
  const lastAt = data?.last?.at ?? null;
  const shows = enabled && data !== undefined && data.scans > 0 && data.buckets.length > 0 && lastAt !== dismissedAt;
  useEffect(() => {
    if (!shows || !data || stored(SHOWN_KEY) === lastAt) return;
    store(SHOWN_KEY, lastAt ?? "");
    trackEvent("writing_map.shown", { scans: data.scans, buckets: data.buckets.length });
  }, [shows, data, lastAt]);
  if (!shows || !data) return null;
  return (
    <section className="home-card-note" aria-label={t("writing_map.title")}>
      <div className="home-card-note__grow">
        <p className="home-card-note__title">{t("writing_map.title")}</p>
        <ul className="home-map">
          {data.buckets.map((b) => {
            const label = t(`writing_map.bucket.${BUCKETS.includes(b.bucket) ? b.bucket : "other"}`);
            return (
              <li key={b.bucket}>
                {b.bucket === "word_choice" ? (
                  <Link to="/vocabulary" onClick={() => trackEvent("writing_map.opened")}>
                    {label}
                  </Link>
                ) : (
                  <span>{label}</span>
                )}
                <span className="home-card-note__body">{t("writing_map.row", { found: b.found, fixed: b.fixed })}</span>
              </li>
            );
          })}
        </ul>
        {data.last && data.previous ? (
          <p className="home-card-note__body">{t("writing_map.compare", { last: data.last.found, previous: data.previous.found })}</p>
        ) : null}
      </div>
      <button
        type="button"
        className="home-row__menu"
        aria-label={t("writing_map.dismiss")}
        onClick={() => {
          store(DISMISSED_KEY, lastAt ?? "");
          setDismissedAt(lastAt);
          trackEvent("writing_map.dismissed");
        }}
      >
        <X size={16} aria-hidden="true" />
      </button>
    </section>
  );
}

export function HomeCards() {
  const user = useStore(authStore, (s) => s.user);
  if (!user) return null;
  return (
    <>
      <WelcomeBack user={user} />
      <ReturnCelebration user={user} welcomeDocumentId={user.welcomeDocumentId ?? null} />
      <WritingMap />
    </>
  );
}
