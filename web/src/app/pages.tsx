// Every page of the route table, loaded lazily. To plug a page in, replace its
// `notBuiltYet(...)` line with `lazyWithRetry(() => import("<module>"), (m) => m.<Export>)`.
// Keep each page in its own module so that, for example, the sign-in route never pulls
// in the editor.
import type { ComponentType } from "react";
import { Outlet } from "react-router";
import { lazyWithRetry } from "./lazyWithRetry.ts";

function notBuiltYet(page: string) {
  return lazyWithRetry(
    () => import("./screens/NotBuiltYetPage.tsx"),
    (m) =>
      function NotBuiltYet() {
        return <m.NotBuiltYetPage page={page} />;
      },
  );
}

// Sign-in, registration and recovery
export const LoginPage = lazyWithRetry(() => import("../auth/LoginPage.tsx"), (m) => m.LoginPage);
export const RegisterPage = notBuiltYet("register");
export const ForgotPasswordPage = notBuiltYet("forgot-password");
export const LegacyActivatePage = notBuiltYet("legacy-activate");
export const ResetPasswordPage = notBuiltYet("reset-password");
export const ConfirmEmailPage = notBuiltYet("confirm-email");
export const VerifyEmailPage = notBuiltYet("verify-email");
export const AuthCallbackPage = lazyWithRetry(() => import("../auth/AuthCallbackPage.tsx"), (m) => m.AuthCallbackPage);
export const OverlayAuthPage = lazyWithRetry(() => import("../auth/OverlayAuthPage.tsx"), (m) => m.OverlayAuthPage);
export const InviteLandingPage = notBuiltYet("invite-landing");

// Public pages
export const SharedDocumentPage = notBuiltYet("shared-document");
export const DataRoomPage = notBuiltYet("data-room");
export const VerifyCertificatePage = notBuiltYet("verify-certificate");
export const RoadmapPage = notBuiltYet("roadmap");
export const RoadmapPostPage = notBuiltYet("roadmap-post");

// Signed-in pages outside the app layout
export const CheckoutPage = notBuiltYet("checkout");
export const BetaGatePage = notBuiltYet("beta");
export const BetaApplyPage = notBuiltYet("beta-apply");
export const LaunchOfferPage = notBuiltYet("launch-offer");
export const OnboardingPage = notBuiltYet("onboarding");

// The signed-in app
export const DocumentsHomePage = lazyWithRetry(() => import("../documents/home/DashboardPage.tsx"), (m) => m.DashboardPage);
export const CertificateListPage = notBuiltYet("certificates");
export const ReferralProgramPage = notBuiltYet("referral-program");
export const LibraryPage = notBuiltYet("library");
export const NotesPage = notBuiltYet("notes");
export const ProjectsPage = notBuiltYet("projects");
export const ProjectInboxPage = notBuiltYet("project-inbox");
export const ProjectHubPage = notBuiltYet("project-hub");
export const TagsPage = notBuiltYet("tags");
export const VocabularyPage = notBuiltYet("vocabulary");
export const SourceWorkspacePage = notBuiltYet("library-source");
export const LiteratureSearchPage = notBuiltYet("search");
export const ResearchHistoryPage = notBuiltYet("research");
export const GraphPage = notBuiltYet("graph");
export const AssistantPage = notBuiltYet("cowriter");
export const AssistantLabPage = lazyWithRetry(() => import("../assistant/AssistantLabPage.tsx"), (m) => m.AssistantLabPage);
export const NewDocumentPage = lazyWithRetry(() => import("../documents/CreateDocumentPage.tsx"), (m) => m.CreateDocumentPage);
export const DocumentWorkspacePage = lazyWithRetry(
  () => import("../documents/DocumentPage.tsx"),
  (m) => m.DocumentPage,
);
export const CertificateViewPage = notBuiltYet("certificate");
export const BillingPage = notBuiltYet("billing");
export const SettingsRoutePage = notBuiltYet("settings");
export const ReferralPage = notBuiltYet("referral");

// Layouts of the signed-in app. Until the dashboard layout exists, its pages render on
// their own, without the sidebar and top bar.
function BareLayout() {
  return <Outlet />;
}
export const AppLayout = lazyWithRetry(() => import("./layout/AppLayout.tsx"), (m) => m.AppLayout);
export const DashboardLayout: ComponentType & { preload?: () => void } = BareLayout;
