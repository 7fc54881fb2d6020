// Redaction of texts that may end up in an error report. Share, data-room, referral
// and invite tokens in paths, and credentials or one-time values in query strings and
// fragments, never leave the page.
const SENSITIVE_PARAMS = [
  "access_token",
  "refresh_token",
  "provider_token",
  "provider_refresh_token",
  "id_token",
  "token_hash",
  "token",
  "code",
  "state",
];

const PARAM_PATTERN = new RegExp(`([?&#](?:${SENSITIVE_PARAMS.join("|")})=)([^&#\\s"'<>]*)`, "gi");
// A token path segment at the start of a path (after a host, the start of the text,
// white space or a quote), with or without the API's "/v1" prefix.
const TOKEN_PATH_PATTERN = /((?:^|[\s"'(=]|\/\/[^/\s"']+)\/(?:v1\/)?(?:share|dataroom|data-room|r|invite)\/)([^/?#\s"']+)/gi;

export function redactSensitiveUrls(text: string): string {
  return text.replace(TOKEN_PATH_PATTERN, "$1[redacted]").replace(PARAM_PATTERN, "$1[redacted]");
}

/** Bearer values and JWT-shaped strings. */
export function redactAuthTokens(text: string): string {
  return text
    .replace(/(Bearer\s+)[A-Za-z0-9._~+/=-]+/gi, "$1[redacted]")
    .replace(/eyJ[A-Za-z0-9_-]*\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*/g, "[redacted]");
}

/** Paths whose last segment is itself a credential (checkout returns). */
export function redactBearerPaths(text: string): string {
  return text.replace(/(\/checkouts\/return\/)([^/?#\s"']+)/gi, "$1[redacted]");
}

export function redactAll(text: string): string {
  return redactAuthTokens(redactBearerPaths(redactSensitiveUrls(text)));
}
