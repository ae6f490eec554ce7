import { createContext, useCallback, useContext, useEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";

// Short status pills. Each toast removes itself by id after its own time, so overlapping toasts
// never remove each other.

export const TOAST_MS = 2200;

type Toast = { id: number; message: ReactNode };
type ToastFn = (message: ReactNode) => void;

const ignore: ToastFn = () => {};
const ToastContext = createContext<ToastFn>(ignore);

export function useToast(): ToastFn {
  return useContext(ToastContext);
}

export function ToastHost({ children }: { children: ReactNode }) {
  const [toasts, setToasts] = useState<Toast[]>([]);
  const nextId = useRef(1);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const timer of pending) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  const toast = useCallback<ToastFn>((message) => {
    const id = nextId.current;
    nextId.current += 1;
    setToasts((list) => [...list, { id, message }]);
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      setToasts((list) => list.filter((item) => item.id !== id));
    }, TOAST_MS);
    timers.current.add(timer);
  }, []);

  return (
    <ToastContext.Provider value={toast}>
      {children}
      {createPortal(
        <div className="toast-stack" aria-live="polite">
          {toasts.map((item) => (
            <div key={item.id} className="toast-pill">
              {item.message}
            </div>
          ))}
        </div>,
        document.body,
      )}
    </ToastContext.Provider>
  );
}
