// How an accepted suggestion's cite span becomes a citation: the source library's cite call.
import { citeSource } from "../../research/index.ts";
import type { CiteCall } from "./accept.ts";

export const citeCall: CiteCall | null = citeSource;

export const citeFromLibraryAvailable = citeCall !== null;
