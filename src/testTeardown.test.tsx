import { afterEach, expect, it } from "vitest";
import { render } from "@testing-library/react";
import { useEffect } from "react";

// A test can end before the screen it rendered has run its effects: a slow machine defers them past
// the test's last look. A file's own afterEach puts its fakes back (fetch, EventSource); the screen
// must be gone by then, its pending effects run and cleaned up while the fakes were still in place.
let unmounted = false;

function Probe() {
  useEffect(
    () => () => {
      unmounted = true;
    },
    [],
  );
  return <p>shown</p>;
}

afterEach(() => expect(unmounted).toBe(true));

it("unmounts what a test rendered before the file's own afterEach runs", () => {
  render(<Probe />);
});
