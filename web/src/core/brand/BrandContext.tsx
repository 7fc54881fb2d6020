import { createContext, useContext, type ReactNode } from "react";
import type { BrandConfig } from "./brands.ts";
import { currentBrand } from "./currentBrand.ts";

const BrandContext = createContext<BrandConfig>(currentBrand);

export function BrandProvider({ brand = currentBrand, children }: { brand?: BrandConfig; children: ReactNode }) {
  return <BrandContext.Provider value={brand}>{children}</BrandContext.Provider>;
}

export function useBrand(): BrandConfig {
  return useContext(BrandContext);
}

const LOGO_SIZES = { sm: 16, md: 32, lg: 48, xl: 64 } as const;

/** The brand's drawing: the full logo or the square mark. Decorative unless given a label. */
export function BrandLogo({
  variant = "mark",
  size = "md",
  label,
}: {
  variant?: "logo" | "mark";
  size?: keyof typeof LOGO_SIZES;
  label?: string;
}) {
  const brand = useBrand();
  const px = LOGO_SIZES[size];
  return (
    <img
      src={variant === "logo" ? brand.assets.logo : brand.assets.mark}
      height={px}
      width={variant === "mark" ? px : undefined}
      alt={label ?? ""}
      aria-hidden={label ? undefined : true}
      draggable={false}
    />
  );
}
