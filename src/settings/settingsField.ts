import { useRef, useState, type KeyboardEvent } from "react";
import { useEscapeLayer } from "../ui/escapeLayers";

/**
 * A text field that commits on leaving (Enter leaves it) and whose Escape puts the saved text
 * back: while it has the focus it is the top escape layer, so Escape never reaches the sheet, and
 * the blur that follows commits nothing.
 */
export function useCommitField({
  commit,
  revert,
  enterLeaves = true,
}: {
  commit: (text: string) => void;
  revert: () => void;
  enterLeaves?: boolean;
}) {
  const [focused, setFocused] = useState(false);
  const skipBlur = useRef(false);
  const element = useRef<HTMLInputElement | HTMLTextAreaElement | null>(null);
  useEscapeLayer(focused, () => {
    skipBlur.current = true;
    revert();
    element.current?.blur();
  });
  return {
    ref: (node: HTMLInputElement | HTMLTextAreaElement | null) => {
      element.current = node;
    },
    onFocus: () => setFocused(true),
    onBlur: (event: { currentTarget: { value: string } }) => {
      setFocused(false);
      if (skipBlur.current) {
        skipBlur.current = false;
        return;
      }
      commit(event.currentTarget.value);
    },
    onKeyDown: (event: KeyboardEvent) => {
      if (enterLeaves && event.key === "Enter") {
        event.preventDefault();
        element.current?.blur();
      }
    },
  };
}
