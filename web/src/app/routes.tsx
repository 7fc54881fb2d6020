// The route table of the front end. Pages come from ./pages.tsx (one line each); this
// file decides where each sits, behind which guard and which module flag.
import { Suspense, type ComponentType, type ReactNode } from "react";
import { createBrowserRouter, type RouteObject } from "react-router";
import type { PageFlag } from "../core/flags/moduleFlags.ts";
import { AliasRedirect, AppAccessGuard, ModuleGate } from "./guards/Guards.tsx";
import { IndexRedirect } from "./guards/IndexRedirect.tsx";
import * as pages from "./pages.tsx";
import { PublicLayout } from "./PublicLayout.tsx";
import { FullscreenLoader } from "./screens/FullscreenLoader.tsx";
import { PageSkeleton } from "../ui/PageSkeleton.tsx";
import { NotFoundPage } from "./screens/NotFoundPage.tsx";
import { RouteErrorScreen } from "./screens/RouteErrorScreen.tsx";

function page(Page: ComponentType, fallback: ReactNode = <FullscreenLoader />) {
  return (
    <Suspense fallback={fallback}>
      <Page />
    </Suspense>
  );
}

const guarded = (element: ReactNode) => <AppAccessGuard>{element}</AppAccessGuard>;
const gated = (feature: PageFlag, element: ReactNode) => <ModuleGate feature={feature}>{element}</ModuleGate>;

const skeleton = {
  documents: <PageSkeleton variant="list" />,
  certificates: <PageSkeleton variant="grid" />,
  library: <PageSkeleton variant="grid" storageKey="kestro.library.view" />,
  vocabulary: <PageSkeleton variant="list" storageKey="kestro.vocabulary.view" />,
  research: <PageSkeleton variant="grid" storageKey="kestro.research.view" />,
  cowriter: <PageSkeleton variant="list" />,
};

export function isRoadmapHost(hostname: string): boolean {
  return hostname.toLowerCase().startsWith("roadmap.");
}

const appChildren: RouteObject[] = [
  { index: true, element: <IndexRedirect /> },
  {
    element: page(pages.DashboardLayout),
    children: [
      { path: "documents", element: gated("documents", page(pages.DocumentsHomePage, skeleton.documents)) },
      { path: "certificates", element: page(pages.CertificateListPage, skeleton.certificates) },
      { path: "referral-program", element: page(pages.ReferralProgramPage) },
      { path: "library", element: gated("knowledge_base", page(pages.LibraryPage, skeleton.library)) },
      { path: "knowledge-base", element: <AliasRedirect to="/library" /> },
      { path: "notes", element: gated("notes", page(pages.NotesPage)) },
      { path: "projects", element: gated("projects", page(pages.ProjectsPage)) },
      { path: "projects/inbox", element: gated("inbox", page(pages.ProjectInboxPage)) },
      { path: "projects/:id", element: gated("projects", page(pages.ProjectHubPage)) },
      { path: "tags", element: gated("tags", page(pages.TagsPage)) },
      { path: "vocabulary", element: gated("vocabulary", page(pages.VocabularyPage, skeleton.vocabulary)) },
    ],
  },
  { path: "library/source/:id", element: gated("knowledge_base", page(pages.SourceWorkspacePage)) },
  { path: "knowledge-base/source/:id", element: <AliasRedirect to="/library/source/:id" /> },
  { path: "search", element: gated("search_surface", page(pages.LiteratureSearchPage)) },
  { path: "research", element: gated("search_surface", page(pages.ResearchHistoryPage, skeleton.research)) },
  { path: "graph", element: gated("graph", page(pages.GraphPage)) },
  { path: "setup", element: <AliasRedirect to="/documents" /> },
  { path: "cowriter", element: gated("cowriter", page(pages.AssistantPage, skeleton.cowriter)) },
  { path: "cowriter/:sessionId", element: gated("cowriter", page(pages.AssistantPage, skeleton.cowriter)) },
  { path: "assistant-lab", element: page(pages.AssistantLabPage) },
  { path: "documents/new", element: page(pages.NewDocumentPage) },
  { path: "documents/:documentId", element: page(pages.DocumentWorkspacePage) },
  { path: "certificates/:certificateId", element: page(pages.CertificateViewPage) },
  { path: "billing", element: page(pages.BillingPage) },
  { path: "settings", element: page(pages.SettingsRoutePage) },
  { path: "referral", element: page(pages.ReferralPage) },
];

export function createRoutes(hostname: string = window.location.hostname): RouteObject[] {
  const routes: RouteObject[] = [
    { path: "/login", element: page(pages.LoginPage) },
    { path: "/register", element: page(pages.RegisterPage) },
    { path: "/sign-in", element: <AliasRedirect to="/login" fragment="withoutD" /> },
    { path: "/signin", element: <AliasRedirect to="/login" fragment="withoutD" /> },
    { path: "/sign-up", element: <AliasRedirect to="/register" fragment="withoutD" /> },
    { path: "/signup", element: <AliasRedirect to="/register" fragment="withoutD" /> },
    { path: "/pricing", element: <AliasRedirect to="/billing" fragment="keep" /> },
    { path: "/checkout", element: page(pages.CheckoutPage) },
    { path: "/forgot-password", element: page(pages.ForgotPasswordPage) },
    { path: "/auth/forgot-password", element: <AliasRedirect to="/forgot-password" /> },
    { path: "/legacy/activate", element: page(pages.LegacyActivatePage) },
    { path: "/auth/reset-password", element: page(pages.ResetPasswordPage) },
    { path: "/auth/confirm", element: page(pages.ConfirmEmailPage) },
    { path: "/auth/verify-email", element: page(pages.VerifyEmailPage) },
    { path: "/auth/callback", element: page(pages.AuthCallbackPage) },
    { path: "/overlay-auth", element: guarded(page(pages.OverlayAuthPage)) },
    { path: "/r/:code", element: page(pages.InviteLandingPage) },
    { path: "/share/:token", element: page(pages.SharedDocumentPage) },
    { path: "/dataroom/:token", element: page(pages.DataRoomPage) },
    { path: "/verify/:certificateId", element: page(pages.VerifyCertificatePage) },
    {
      path: "/roadmap",
      element: <PublicLayout />,
      children: [
        { index: true, element: page(pages.RoadmapPage) },
        { path: ":slug", element: page(pages.RoadmapPostPage) },
      ],
    },
    { path: "/beta", element: guarded(page(pages.BetaGatePage)) },
    { path: "/beta/apply", element: guarded(page(pages.BetaApplyPage)) },
    { path: "/offer/launch", element: guarded(page(pages.LaunchOfferPage)) },
    { path: "/onboarding", element: guarded(page(pages.OnboardingPage)) },
    isRoadmapHost(hostname)
      ? { path: "/", element: <PublicLayout />, children: [{ index: true, element: page(pages.RoadmapPage) }] }
      : { path: "/", element: guarded(page(pages.AppLayout)), children: appChildren },
    { path: "*", element: <NotFoundPage /> },
  ];
  return routes.map((route) => ({ ...route, errorElement: <RouteErrorScreen /> }));
}

export function createAppRouter() {
  return createBrowserRouter(createRoutes());
}
