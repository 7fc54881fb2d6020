import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, describe, expect, it } from "vitest";
import { authStore } from "../../core/session/authStore.ts";
import type { UserProfile } from "../../core/session/userProfile.ts";
import { boostDaysLeft, HomeCards, returnVisit } from "./HomeCards.tsx";

const now = new Date("2026-03-10T12:00:00Z");

describe("the cards above the list", () => {
  it.each([
    [null, 90],
    ["2026-03-11T11:00:00Z", 1],
    ["2026-03-12T13:00:00Z", 3],
    ["2026-03-01T00:00:00Z", 0],
    ["not a date", 90],
  ])("a boost ending %s leaves %i days", (until, days) => {
    expect(boostDaysLeft(until, now)).toBe(days);
  });

  it.each([
    [null, false, null],
    ["2026-03-10", false, null],
    ["2026-03-07", false, 3],
    ["2026-03-07", true, null],
  ])("last visit %s (celebrated before: %s) celebrates after %s days away", (previous, celebrated, away) => {
    expect(returnVisit(previous, "2026-03-10", celebrated)).toBe(away);
  });

  afterEach(() => {
    cleanup();
    localStorage.clear();
    act(() => authStore.setState({ user: null }));
  });

  it("welcomes a returning early writer until dismissed, and remembers the dismissal", () => {
    const user = {
      id: "u-7",
      legacySignupYear: 2024,
      tierBoost: "smart",
      tierBoostUntil: null,
      welcomeDocumentId: null,
    } as unknown as UserProfile;
    act(() => authStore.setState({ user }));
    const view = () =>
      render(
        <QueryClientProvider client={new QueryClient()}>
          <MemoryRouter>
            <HomeCards />
          </MemoryRouter>
        </QueryClientProvider>,
      );
    view();
    expect(screen.getByText("Welcome back to Kestro — your spot from 2024 is open.")).toBeTruthy();
    expect(screen.getByText(/You have 90 days of Smart-tier AI quality on us/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Dismiss welcome message" }));
    expect(screen.queryByText(/your spot from 2024/)).toBeNull();
    expect(localStorage.getItem("kestro.welcomeBack.dismissed.u-7")).toBe("1");
    cleanup();
    view();
    expect(screen.queryByText(/your spot from 2024/)).toBeNull();
  });
});
