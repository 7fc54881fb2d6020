// A pulsing mark repaints on every display frame. The desktop shell without a GPU
// paints on the page's own thread, so each typed key's frame queues behind those
// repaints. While the writer types, the root carries `data-writer-typing` and marks that
// pulse hold still (workspace.css); they pulse again once the writer pauses.
export const TYPING_ATTRIBUTE = "data-writer-typing";
export const TYPING_PAUSE_MS = 1500;

let users = 0;
let lastInput = 0;
let timer: ReturnType<typeof setTimeout> | null = null;

function settle(): void {
  const quiet = performance.now() - lastInput;
  if (quiet < TYPING_PAUSE_MS) {
    timer = setTimeout(settle, TYPING_PAUSE_MS - quiet);
    return;
  }
  timer = null;
  document.documentElement.removeAttribute(TYPING_ATTRIBUTE);
}

// Each key costs one clock read; the root's attribute changes once per burst of typing.
function onInput(): void {
  lastInput = performance.now();
  if (timer !== null) return;
  document.documentElement.setAttribute(TYPING_ATTRIBUTE, "");
  timer = setTimeout(settle, TYPING_PAUSE_MS);
}

/** Follows the writer's typing while something pulses; answers the function that stops following. */
export function holdStillWhileTyping(): () => void {
  if (users++ === 0) document.addEventListener("beforeinput", onInput, true);
  let stopped = false;
  return () => {
    if (stopped) return;
    stopped = true;
    if (--users > 0) return;
    document.removeEventListener("beforeinput", onInput, true);
    if (timer !== null) clearTimeout(timer);
    timer = null;
    document.documentElement.removeAttribute(TYPING_ATTRIBUTE);
  };
}
