import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { createRoutes } from "./routes.tsx";

afterEach(cleanup);

describe("route table", () => {
  it("shows the public roadmap frame at / on a roadmap host, with the ways in", async () => {
    const router = createMemoryRouter(createRoutes("roadmap.kestro.ai"), { initialEntries: ["/"] });
    render(<RouterProvider router={router} />);
    expect(await screen.findByRole("link", { name: "Log in" })).toBeTruthy();
    expect(screen.getByRole("link", { name: "Sign up" }).getAttribute("href")).toBe("/register?return_to=%2F");
    expect(router.state.location.pathname).toBe("/");
  });
});
