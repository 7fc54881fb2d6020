// The writer's certificates: search, status filter, sort and view shared with the
// documents home, folders from the library tree, and revocation.
import { useEffect, useMemo, useRef, useState } from "react";
import { useNavigate, useSearchParams } from "react-router";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { BadgeCheck, FileText, MoreHorizontal, Search } from "lucide-react";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { showErrorToast } from "../../core/api/errorToast.ts";
import { useBrand } from "../../core/brand/BrandContext.tsx";
import { useT } from "../../core/i18n/useT.ts";
import { useInterfaceLanguage } from "../../core/i18n/useT.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { Button } from "../../ui/Button.tsx";
import { EmptyState } from "../../ui/EmptyState.tsx";
import { ConfirmDialog, Menu, MenuContent, MenuItem, MenuTrigger } from "../../ui/overlays.tsx";
import { DocumentChips, readHomeState, SortDropdown, useDocumentChips, ViewToggle, type HomeView } from "../../documents/index.ts";
import { listCertificates, revokeCertificate } from "../authorship/authorshipApi.ts";
import { certificatePdfUrl } from "./CertificateView.tsx";
import { copyLink, openInNewContext } from "./copyLink.ts";
import { verifyPageUrl } from "./publicKeyUrl.ts";
import type { CertificateListItem } from "./certificateTypes.ts";
import "./certificates.css";

type StatusFilter = "all" | "active" | "revoked";
const VIEW_KEY = "kestro-fm-view";
const REASON_MAX = 500;

function readView(): HomeView {
  try {
    return localStorage.getItem(VIEW_KEY) === "list" ? "list" : "grid";
  } catch {
    return "grid";
  }
}

export interface CertificateFilter {
  search: string;
  status: StatusFilter;
  sort: "title" | "issued";
  order: "asc" | "desc";
}

/** The certificates shown: searched by title, filtered by status, then sorted. */
export function shownCertificates(items: readonly CertificateListItem[], filter: CertificateFilter, locale: string): CertificateListItem[] {
  const needle = filter.search.trim().toLowerCase();
  const collator = new Intl.Collator(locale, { sensitivity: "base" });
  const kept = items.filter(
    (c) =>
      (!needle || (c.documentTitle ?? "").toLowerCase().includes(needle)) &&
      (filter.status === "all" || (filter.status === "revoked" ? !!c.revokedAt : !c.revokedAt)),
  );
  const direction = filter.order === "asc" ? 1 : -1;
  return kept.sort((a, b) =>
    filter.sort === "title"
      ? direction * collator.compare(a.documentTitle ?? "", b.documentTitle ?? "")
      : direction * (Date.parse(a.issuedAt) - Date.parse(b.issuedAt)),
  );
}

function ScoreBadge({ item }: { item: CertificateListItem }) {
  const t = useT();
  if (item.isSample) return <span className="kcerts__badge" data-kind="sample">{t("certificates.badge_sample")}</span>;
  if (item.revokedAt) return <span className="kcerts__badge" data-kind="revoked">{t("certificates.badge_revoked")}</span>;
  return (
    <span className="kcerts__badge" data-tier={item.tier ?? undefined} title={t("certificates.tier_title", { tier: item.tier ?? "—" })}>
      {item.score ?? "—"}/100
    </span>
  );
}

function CertificateActions({ item, onRevoke }: { item: CertificateListItem; onRevoke: () => void }) {
  const t = useT();
  const link = verifyPageUrl(item.certificateId);
  return (
    // The menu's clicks (its content is portalled, but React events still bubble) must not open the card.
    <span onClick={(e) => e.stopPropagation()} onKeyDown={(e) => e.stopPropagation()}>
    <Menu>
      <MenuTrigger className="kcerts__more" aria-label={t("certificates.actions_aria")}>
        <MoreHorizontal size={16} aria-hidden="true" />
      </MenuTrigger>
      <MenuContent align="end">
        <MenuItem
          onSelect={() => void copyLink(link, { title: t("certificates.toast_copied_title"), message: t("certificates.toast_copied_msg") }, t("certificates.toast_copy_failed_title"))}
        >
          {t("certificates.copy_verify_url")}
        </MenuItem>
        {!item.revokedAt ? (
          <>
            <MenuItem onSelect={() => openInNewContext(certificatePdfUrl(item.certificateId))}>{t("certificates.download_pdf")}</MenuItem>
            {!item.isSample ? <MenuItem onSelect={onRevoke}>{t("certificates.revoke_certificate")}</MenuItem> : null}
          </>
        ) : null}
      </MenuContent>
    </Menu>
    </span>
  );
}

function RevokeDialog({ item, onClose }: { item: CertificateListItem | null; onClose: () => void }) {
  const t = useT();
  const queryClient = useQueryClient();
  const [reason, setReason] = useState("");
  const [busy, setBusy] = useState(false);
  useEffect(() => setReason(""), [item]);
  const enough = reason.trim().length >= 3;
  const submit = async () => {
    if (!item) return;
    if (!enough) {
      showErrorToast({ title: t("certificates.toast_reason_required_title"), message: t("certificates.toast_reason_required_msg") });
      return;
    }
    setBusy(true);
    try {
      await revokeCertificate(item.certificateId, reason.trim());
      void queryClient.invalidateQueries({ queryKey: queryKeys.authorship.certificates });
      addNotification({ type: "success", title: t("certificates.toast_revoked_title"), message: t("certificates.toast_revoked_msg") });
      setReason("");
      onClose();
    } catch (error) {
      showErrorToast({ title: t("certificates.toast_revoke_failed_title"), message: error instanceof Error && error.message ? error.message : t("certificates.toast_try_again") });
    } finally {
      setBusy(false);
    }
  };
  return (
    <ConfirmDialog
      open={item !== null}
      onOpenChange={(open) => (open || busy ? undefined : onClose())}
      title={t("certificates.revoke_title")}
      description={t("certificates.revoke_desc", { title: item?.documentTitle ?? "" })}
      tone="destructive"
      cancelLabel={t("certificates.cancel")}
      confirmLabel={busy ? t("certificates.revoking") : t("certificates.revoke_action")}
      confirmDisabled={!enough || busy}
      onConfirm={() => void submit()}
    >
      <label className="kcerts__reason">
        <span>{t("certificates.revoke_reason_label")}</span>
        <textarea
          value={reason}
          maxLength={REASON_MAX}
          placeholder={t("certificates.revoke_reason_placeholder")}
          onChange={(e) => setReason(e.target.value.slice(0, REASON_MAX))}
          rows={3}
        />
        <small>{t("certificates.revoke_reason_hint")}</small>
      </label>
    </ConfirmDialog>
  );
}

export function CertificatesPage() {
  const t = useT();
  const brand = useBrand();
  const language = useInterfaceLanguage();
  const navigate = useNavigate();
  const [params, setParams] = useSearchParams();
  const [search, setSearch] = useState("");
  const [status, setStatus] = useState<StatusFilter>("all");
  const [view, setViewState] = useState<HomeView>(readView);
  const [revoking, setRevoking] = useState<CertificateListItem | null>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const home = readHomeState(params);
  const list = useQuery({ queryKey: queryKeys.authorship.certificates, queryFn: ({ signal }) => listCertificates(undefined, signal), staleTime: 0 });
  const items = useMemo(() => list.data ?? [], [list.data]);
  const chips = useDocumentChips(useMemo(() => items.map((c) => ({ id: c.documentId })), [items]));

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const target = event.target as HTMLElement | null;
      if (event.key !== "/" || target?.closest("input, textarea, [contenteditable]")) return;
      event.preventDefault();
      searchRef.current?.focus();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  const setView = (next: HomeView) => {
    setViewState(next);
    try {
      localStorage.setItem(VIEW_KEY, next);
    } catch {
      // Storage refused: the view holds for this visit.
    }
  };

  // Certificates come from the library tree's folders once the library exists; until then all sit at the root.
  const shown = shownCertificates(items, { search, status, sort: home.sort === "title" ? "title" : "issued", order: home.order }, language);
  const active = items.filter((c) => !c.revokedAt).length;
  const revoked = items.length - active;
  const filtered = search.trim() !== "" || status !== "all";

  const emptyReason = search.trim() ? "certificates.none_search" : status === "active" ? "certificates.none_active" : status === "revoked" ? "certificates.none_revoked" : "certificates.none_here";

  return (
    <div className="kcerts">
      <header className="kcerts__head">
        <h1 className="kcerts__title">
          <BadgeCheck size={22} aria-hidden="true" /> {t("certificates.title")}
        </h1>
        <Button variant="outline" size="sm" leadingIcon={<FileText size={14} />} onClick={() => navigate("/documents")}>
          {t("certificates.create_action")}
        </Button>
      </header>
      <p className="kcerts__crumbs">{t("home.all_certificates")}</p>

      <div className="kcerts__stats">
        {(
          [
            ["all", items.length, "certificates.stat_all"],
            ["active", active, "certificates.stat_active"],
            ["revoked", revoked, "certificates.stat_revoked"],
          ] as const
        ).map(([id, count, label]) => (
          <button key={id} type="button" className="kcerts__stat" aria-pressed={status === id} onClick={() => setStatus(id)}>
            <strong>{count}</strong>
            <span>{t(label)}</span>
          </button>
        ))}
        <div className="kcerts__stat" aria-disabled="true">
          <strong>0</strong>
          <span>{t("certificates.stat_folders")}</span>
        </div>
      </div>

      <div className="kcerts__toolbar">
        <label className="kcerts__search">
          <Search size={14} aria-hidden="true" />
          <input
            ref={searchRef}
            type="search"
            value={search}
            placeholder={t("certificates.search_placeholder")}
            aria-label={t("certificates.search_placeholder")}
            onChange={(e) => setSearch(e.target.value)}
          />
        </label>
        <div className="kcerts__filter" role="group">
          {(["all", "active", "revoked"] as const).map((s) => (
            <button key={s} type="button" aria-pressed={status === s} onClick={() => setStatus(s)}>
              {t(`certificates.filter_${s}`)}
            </button>
          ))}
        </div>
        <SortDropdown
          state={home}
          onChange={(sort, order) => {
            const next = new URLSearchParams(params);
            next.set("sort", sort);
            next.set("order", order);
            setParams(next, { replace: true });
          }}
        />
        <ViewToggle view={view} onChange={setView} />
      </div>

      {list.isError ? (
        <EmptyState title={list.error instanceof Error && list.error.message ? list.error.message : t("certificates.load_error")} />
      ) : list.isPending ? (
        <p className="kcerts__loading">{t("common.loading")}</p>
      ) : items.length === 0 ? (
        <EmptyState title={t("certificates.empty_title")} description={t("certificates.empty_desc", { action: t("certificates.empty_desc_action") })} />
      ) : shown.length === 0 ? (
        <EmptyState
          title={t("certificates.none_here")}
          description={emptyReason === "certificates.none_here" ? undefined : t(emptyReason)}
          action={
            filtered ? (
              <Button
                variant="outline"
                size="sm"
                onClick={() => {
                  setSearch("");
                  setStatus("all");
                }}
              >
                {t("certificates.clear_filters")}
              </Button>
            ) : undefined
          }
        />
      ) : (
        <ul className="kcerts__list" data-view={view}>
          {shown.map((item) => (
            <li key={item.certificateId}>
              <div
                role="link"
                tabIndex={0}
                className="kcerts__card"
                data-revoked={item.revokedAt ? "" : undefined}
                onClick={() => navigate(`/certificates/${encodeURIComponent(item.certificateId)}`)}
                onKeyDown={(e) => {
                  if (e.key === "Enter") navigate(`/certificates/${encodeURIComponent(item.certificateId)}`);
                }}
              >
                <div className="kcerts__card-top">
                  <ScoreBadge item={item} />
                  <CertificateActions item={item} onRevoke={() => setRevoking(item)} />
                </div>
                <strong className="kcerts__card-title">{item.documentTitle}</strong>
                <span className="kcerts__assurance">{t("certificates.assurance_line")}</span>
                <span className="kcerts__meta">
                  {new Date(item.issuedAt).toLocaleDateString(language, { month: "short", day: "numeric", year: "numeric" })} ·{" "}
                  <code>{item.certificateId.slice(0, view === "grid" ? 10 : 8)}</code>
                </span>
                <DocumentChips chips={chips} documentId={item.documentId} />
              </div>
            </li>
          ))}
        </ul>
      )}

      <footer className="kcerts__footer">
        <span>{t(shown.length === 1 ? "certificates.count_one" : "certificates.count_other", { count: shown.length })}</span>
        <span>{brand.name} Verified Authorship</span>
      </footer>
      <RevokeDialog item={revoking} onClose={() => setRevoking(null)} />
    </div>
  );
}

export default CertificatesPage;
