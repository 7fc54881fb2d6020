import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { authStore } from "../../core/session/authStore.ts";
import { NotBuiltYetPage } from "./NotBuiltYetPage.tsx";

afterEach(() => {
  cleanup();
  authStore.setState({ user: null, accessToken: null, isAuthenticated: false });
});

function open(path: string) {
  const router = createMemoryRouter(
    [
      { path: "/register", element: <NotBuiltYetPage page="register" /> },
      { path: "/certificates", element: <NotBuiltYetPage page="certificates" /> },
      { path: "/login", element: <p>sign-in page</p> },
      { path: "/documents", element: <p>documents page</p> },
    ],
    { initialEntries: [path] },
  );
  render(<RouterProvider router={router} />);
  return router;
}

describe("a page that is not built yet", () => {
  it.each([
    ["signed out, from Sign up", false, "/register", "Back to sign-in", "/login"],
    ["signed in, from a rail page", true, "/certificates", "Go to your documents", "/documents"],
  ])("offers the way back (%s)", (_case, signedIn, path, label, target) => {
    authStore.setState({ isAuthenticated: signedIn });
    const router = open(path);
    fireEvent.click(screen.getByRole("link", { name: label }));
    expect(router.state.location.pathname).toBe(target);
  });
});
