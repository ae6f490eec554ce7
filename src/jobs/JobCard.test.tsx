import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { changedLine, JobCard, jobAuthor } from "./JobCard";
import type { Job } from "../lib/jobStatus";

const cells = ["Alpha", "Beta", "Gamma", "Delta", "Epsilon"].map((name, i) => ({ id: `c${i}`, name, type: "tovrel/note" }));

describe("changedLine", () => {
  it.each<[string, Partial<Job>, ReturnType<typeof changedLine>]>([
    ["five named cells", { affected_asset_ids: ["c0", "c1", "c2", "c3", "c4"] }, { names: "Alpha · Beta", more: 3 }],
    ["unknown ids skipped", { affected_asset_ids: ["nope", "c2"] }, { names: "Gamma", more: 0 }],
    ["an empty list on a finished job", { affected_asset_ids: [], status: "completed" }, "nothing"],
    ["only unknown ids on a finished job", { affected_asset_ids: ["nope"] }, "nothing"],
    ["an empty list while running", { affected_asset_ids: [], status: "running" }, null],
    ["an empty list while waiting", { affected_asset_ids: [], blocked_on: "question" }, null],
    ["no list", {}, null],
  ])("%s", (_name, job, line) => {
    expect(changedLine({ id: "j", ...job }, cells)).toEqual(line);
  });
});

describe("jobAuthor", () => {
  it.each<[Partial<Job>, string]>([
    [{ origin: "schedule", user_username: "ada" }, "Schedule"],
    [{ user_username: "ada", user_name: "Ada" }, "@ada"],
    [{ user_name: "  Ada Park ", agent_name: "Tovrel" }, "Ada Park"],
    [{ user_name: " ", agent_name: "Tovrel" }, "Tovrel"],
    [{}, "System"],
  ])("%j is %s", (job, who) => {
    expect(jobAuthor({ id: "j", ...job })).toBe(who);
  });
});

describe("JobCard", () => {
  it("shows the badge, the title, the reply over the prompt, the trust note and a message count above one", () => {
    const { rerender } = render(
      <JobCard job={{ id: "j1", title: "", prompt: " Plan it ", last_message: " ## Here is\n**the** plan ", status: "failed", layer_id: "private-u", message_count: 2 }} assets={cells} onClick={() => {}} />,
    );
    expect(screen.getByText("Failed")).toHaveClass("job-badge-fail");
    expect(screen.getByText("Plan it")).toHaveClass("job-card-title");
    expect(screen.getByText("Here is the plan")).toHaveClass("job-card-reply");
    expect(screen.getByText(/Only you/)).toBeInTheDocument();
    expect(screen.getByText(/2 messages/)).toBeInTheDocument();
    rerender(<JobCard job={{ id: "j1", prompt: "Plan it", promoted_at: "x", message_count: 1 }} assets={cells} onClick={() => {}} />);
    expect(screen.getAllByText("Plan it").map((el) => el.className)).toEqual(["job-card-title", "job-card-body job-card-prompt"]);
    expect(screen.getByText(/Was private/)).toBeInTheDocument();
    expect(screen.queryByText(/messages/)).toBeNull();
  });

  it("opens on click, Enter and Space, but not from inside its menu", async () => {
    const onClick = vi.fn();
    const onMenu = vi.fn();
    render(
      <JobCard
        job={{ id: "j1" }}
        assets={[]}
        onClick={onClick}
        menu={
          <button type="button" onClick={onMenu}>
            More
          </button>
        }
      />,
    );
    const card = screen.getByText("j1").closest(".job-card") as HTMLElement;
    await userEvent.click(card);
    fireEvent.keyDown(card, { key: "Enter" });
    fireEvent.keyDown(card, { key: " " });
    expect(onClick).toHaveBeenCalledTimes(3);
    await userEvent.click(screen.getByRole("button", { name: "More" }));
    fireEvent.keyDown(screen.getByRole("button", { name: "More" }), { key: "Enter" });
    expect(onMenu).toHaveBeenCalledTimes(1);
    expect(onClick).toHaveBeenCalledTimes(3);
  });
});
