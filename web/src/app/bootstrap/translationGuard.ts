// Browser page translation replaces text nodes behind the interface library's back; its
// later removals and insertions then name nodes that are no longer where it expects them
// and would throw. While a translation is active we tolerate those two cases.

type Report = (message: string, tags: Record<string, string>) => void;

function translating(): boolean {
  const classes = document.documentElement.classList;
  return classes.contains("translated-ltr") || classes.contains("translated-rtl");
}

export function installTranslationGuard(report: Report): () => void {
  const proto = Node.prototype;
  const originalRemove = proto.removeChild;
  const originalInsert = proto.insertBefore;
  const reported = new Set<string>();
  const once = (operation: string) => {
    if (reported.has(operation)) return;
    reported.add(operation);
    report(`Tolerated ${operation} on a translated page`, {
      dom_operation: operation,
      translated_language: document.documentElement.lang || "unknown",
    });
  };

  proto.removeChild = function removeChild<T extends Node>(this: Node, child: T): T {
    if (child.parentNode !== this && translating()) {
      once("removeChild");
      return child;
    }
    return originalRemove.call(this, child) as T;
  };
  proto.insertBefore = function insertBefore<T extends Node>(this: Node, node: T, reference: Node | null): T {
    if (reference && reference.parentNode !== this && translating()) {
      once("insertBefore");
      return this.appendChild(node);
    }
    return originalInsert.call(this, node, reference) as T;
  };
  return () => {
    proto.removeChild = originalRemove;
    proto.insertBefore = originalInsert;
  };
}
