import { useEffect } from "react";
import { useBrand } from "./BrandContext.tsx";

/** Sets the window title to "<title> · <brand>" while the page is shown. */
export function usePageTitle(title: string | null | undefined): void {
  const brand = useBrand();
  useEffect(() => {
    if (!title) return;
    const previous = document.title;
    document.title = `${title} · ${brand.name}`;
    return () => {
      document.title = previous || brand.defaultTitle;
    };
  }, [title, brand.name, brand.defaultTitle]);
}
