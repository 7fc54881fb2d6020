// Sign-in, registration and recovery.
import { defineFeature } from "../core/features/defineFeature.ts";
import { listenForDesktopSignIn } from "./desktopSignIn.ts";

export const authFeature = defineFeature({
  id: "auth",
  // In the desktop shell the browser hands the sign-in back to whichever page is open.
  start: listenForDesktopSignIn,
  routes: [
    { path: "/login", place: "public", page: () => import("./LoginPage.tsx").then((m) => m.LoginPage) },
    { path: "/register", place: "public", page: () => import("./RegisterPage.tsx").then((m) => m.RegisterPage) },
    { path: "/sign-in", place: "public", redirectTo: "/login", fragment: "withoutD" },
    { path: "/signin", place: "public", redirectTo: "/login", fragment: "withoutD" },
    { path: "/sign-up", place: "public", redirectTo: "/register", fragment: "withoutD" },
    { path: "/signup", place: "public", redirectTo: "/register", fragment: "withoutD" },
    { path: "/forgot-password", place: "public", page: () => import("./PasswordPages.tsx").then((m) => m.ForgotPasswordPage) },
    { path: "/auth/forgot-password", place: "public", redirectTo: "/forgot-password" },
    { path: "/legacy/activate", place: "public", page: () => import("./EmailPages.tsx").then((m) => m.LegacyActivatePage) },
    { path: "/auth/reset-password", place: "public", page: () => import("./PasswordPages.tsx").then((m) => m.ResetPasswordPage) },
    { path: "/auth/confirm", place: "public", page: () => import("./EmailPages.tsx").then((m) => m.ConfirmEmailPage) },
    { path: "/auth/verify-email", place: "public", page: () => import("./EmailPages.tsx").then((m) => m.VerifyEmailPage) },
    { path: "/auth/callback", place: "public", page: () => import("./AuthCallbackPage.tsx").then((m) => m.AuthCallbackPage) },
    { path: "/overlay-auth", place: "signed-in", page: () => import("./OverlayAuthPage.tsx").then((m) => m.OverlayAuthPage) },
    { path: "/r/:code", place: "public", page: () => import("./EmailPages.tsx").then((m) => m.InviteLandingPage) },
  ],
});
