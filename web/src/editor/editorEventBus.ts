// In-page events of the open editor. Listeners run synchronously, in the order
// they subscribed.

export interface SelectionChange {
  from: number;
  to: number;
  text: string;
  empty: boolean;
}

export interface RemoteDocument {
  documentId: string;
  html: string;
  title: string;
  updatedAt: string | null;
}

type Listener<T> = (event: T) => void;

function channel<T>() {
  const listeners = new Set<Listener<T>>();
  return {
    emit(event: T) {
      for (const listener of [...listeners]) listener(event);
    },
    on(listener: Listener<T>) {
      // A wrapper keeps two subscriptions of the same function independent.
      const entry: Listener<T> = (e) => listener(e);
      listeners.add(entry);
      return () => {
        listeners.delete(entry);
      };
    },
  };
}

const selection = channel<SelectionChange>();
const applyRemote = channel<RemoteDocument>();

export const editorEventBus = {
  emitSelectionChange: selection.emit,
  onSelectionChange: selection.on,
  /** The open editor replaces its content without undo history and marks itself clean. */
  emitApplyRemoteDocument: applyRemote.emit,
  onApplyRemoteDocument: applyRemote.on,
};
