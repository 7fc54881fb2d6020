// Projects and the inbox, with the number of unfiled items as a badge.
import { NavLink } from "react-router";
import { useT } from "../../core/i18n/useT.ts";
import { useInbox, useOrganizeFlag } from "./organizeApi.ts";

export function ProjectsNavigationTabs() {
  const t = useT();
  const inboxOn = useOrganizeFlag("inbox");
  const inbox = useInbox();
  return (
    <nav className="org-tabs" aria-label={t("projects.tabs_label")}>
      <NavLink to="/projects" end className="org-tab">
        {t("projects.title")}
      </NavLink>
      {inboxOn ? (
        <NavLink to="/projects/inbox" className="org-tab">
          {t("projects.inbox")}
          {inbox.data && inbox.data.length > 0 ? <span className="home-badge">{inbox.data.length}</span> : null}
        </NavLink>
      ) : null}
    </nav>
  );
}
