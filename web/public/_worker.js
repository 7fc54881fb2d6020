// Edge worker for "/assets/*": a missing chunk must be a real, uncached 404. Without
// this the fallback rule would answer it with the HTML shell, which the browser then
// fails to run as a script, and which caches could keep.
export default {
  async fetch(request, env) {
    const response = await env.ASSETS.fetch(request);
    const type = response.headers.get("content-type") || "";
    if (!response.ok || type.includes("text/html")) {
      return new Response("Not found", {
        status: 404,
        headers: { "content-type": "text/plain; charset=utf-8", "cache-control": "no-store" },
      });
    }
    const headers = new Headers(response.headers);
    headers.set("cache-control", "public, max-age=31536000, immutable");
    return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
  },
};
