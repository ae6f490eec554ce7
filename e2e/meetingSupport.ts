// The meeting flows' shared parts: dev-service's meeting reports and controls.
import { expect, type APIRequestContext } from "@playwright/test";
import type { MeetingReport } from "../dev-service/meetings.ts";

export async function meetingReports(request: APIRequestContext): Promise<MeetingReport[]> {
  return (await (await request.get("/__test/meetings")).json()) as MeetingReport[];
}

export async function meetingControl(request: APIRequestContext, body: object): Promise<void> {
  const answer = await request.post("/__test/meetings", { data: body });
  expect(answer.ok(), await answer.text()).toBe(true);
}
