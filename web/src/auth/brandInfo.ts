// The brand words of the sign-in pages.
import { currentBrand } from "../core/brand/currentBrand.ts";
import { marketingOrigin } from "../core/brand/brands.ts";

export function appName(): string {
  return currentBrand.name;
}

export function marketingUrl(): string {
  return marketingOrigin(currentBrand);
}
