// How an accepted suggestion's cite span becomes a citation: the source library's cite
// call. Null while the library client is not part of this build; citing from the library
// is then off, and its setting says so.
import type { CiteCall } from "./accept.ts";

export const citeCall: CiteCall | null = null;

export const citeFromLibraryAvailable = citeCall !== null;
