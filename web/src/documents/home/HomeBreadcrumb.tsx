// Where the open folder sits: "All documents", then its path. Long paths keep the first
// item and the last two; the middle folds into a menu.
import { ChevronRight, MoreHorizontal } from "lucide-react";
import { Fragment } from "react";
import { Link, useNavigate } from "react-router";
import { useT } from "../../core/i18n/useT.ts";
import { folderPath, type FolderNode } from "../../core/documents/folders.ts";
import { Menu, MenuContent, MenuItem, MenuTrigger } from "../../ui/overlays.tsx";
import { folderHref } from "./FolderEntry.tsx";

const MAX_ITEMS = 4;

export interface Crumb {
  id: string | null;
  label: string;
}

/** The crumbs to show and the ones folded into the ellipsis menu (empty when none are). */
export function breadcrumbOf(tree: readonly FolderNode[], openId: string | null, allLabel: string): { shown: Crumb[]; folded: Crumb[] } {
  const all: Crumb = { id: null, label: allLabel };
  if (!openId) return { shown: [all], folded: [] };
  const path = folderPath(tree, openId);
  const crumbs = path.length > 0 ? [all, ...path.map((n) => ({ id: n.id, label: n.name }))] : [all, { id: openId, label: openId }];
  if (crumbs.length <= MAX_ITEMS) return { shown: crumbs, folded: [] };
  return { shown: [crumbs[0]!, ...crumbs.slice(-2)], folded: crumbs.slice(1, -2) };
}

export function HomeBreadcrumb({ tree, openId }: { tree: readonly FolderNode[]; openId: string | null }) {
  const t = useT();
  const navigate = useNavigate();
  const { shown, folded } = breadcrumbOf(tree, openId, t("home.all_documents"));
  const last = shown.length - 1;
  return (
    <nav className="home-crumbs" aria-label={t("home.breadcrumb_label")}>
      <ol>
        {shown.map((crumb, i) => (
          <Fragment key={`${crumb.id ?? "all"}-${i}`}>
            {i === 1 && folded.length > 0 ? (
              <li>
                <Menu>
                  <MenuTrigger asChild>
                    <button type="button" className="home-crumbs__more" aria-label={t("home.breadcrumb_show_path")}>
                      <MoreHorizontal size={14} aria-hidden="true" />
                    </button>
                  </MenuTrigger>
                  <MenuContent>
                    {folded.map((c) => (
                      <MenuItem key={c.id ?? "all"} onSelect={() => void navigate(folderHref(c.id))}>
                        {c.label}
                      </MenuItem>
                    ))}
                  </MenuContent>
                </Menu>
                <ChevronRight size={14} aria-hidden="true" />
              </li>
            ) : null}
            <li>
              {i === last ? (
                <span aria-current="page">{crumb.label}</span>
              ) : (
                <>
                  <Link to={folderHref(crumb.id)}>{crumb.label}</Link>
                  <ChevronRight size={14} aria-hidden="true" />
                </>
              )}
            </li>
          </Fragment>
        ))}
      </ol>
    </nav>
  );
}
