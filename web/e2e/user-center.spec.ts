// The user centre against the stand-in.
import { test, expect } from "./fixtures";

type LogEntry = { method: string; path: string; headers?: Record<string, string> };

test.describe("user centre", () => {
  test("a long space name in the header badge ends in an ellipsis within 220 px", async ({ app, page, standIn }) => {
    await app.open();
    await app.signIn();
    await expect(page.locator(".library-page")).toBeVisible();

    // The current space gets a long name, straight at the stand-in with the page's own token.
    const signedIn = ((await standIn.log()) as LogEntry[]).find((e) => e.path === "/api/songs" && e.headers);
    const auth = Object.entries(signedIn!.headers!).find(([k]) => k.toLowerCase() === "authorization")![1];
    const me = (await (await fetch(`${standIn.url}/api/user/me`, { headers: { Authorization: auth } })).json()) as {
      data: { spaceId: number };
    };
    const longName = "一个名字非常非常长的家庭共享音乐空间用来检查徽章的省略号显示";
    const renamed = await fetch(`${standIn.url}/api/spaces/${me.data.spaceId}`, {
      method: "PUT",
      headers: { Authorization: auth, "Content-Type": "application/json" },
      body: JSON.stringify({ name: longName }),
    });
    expect(((await renamed.json()) as { code: number }).code).toBe(200);

    await page.getByTitle("用户中心").click();
    await page.getByRole("menuitem", { name: "用户中心", exact: true }).click();
    const badge = page.locator(".user-profile-badges > span", { hasText: "一个名字" });
    await expect(badge).toBeVisible();
    // The text sits in a box that clips it with an ellipsis: a block box whose text is wider
    // than the box. Text straight inside the flex badge would be clipped without one.
    const text = await badge.evaluate((element) => {
      const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
      let node = walker.nextNode();
      while (node && !node.textContent?.includes("一个名字")) node = walker.nextNode();
      const box = node!.parentElement!;
      const style = getComputedStyle(box);
      return {
        badgeWidth: element.getBoundingClientRect().width,
        display: style.display,
        overflow: style.overflowX,
        textOverflow: style.textOverflow,
        clipped: box.scrollWidth > box.clientWidth,
        boxRight: box.getBoundingClientRect().right,
        badgeRight: element.getBoundingClientRect().right,
      };
    });
    expect(text.badgeWidth).toBeLessThanOrEqual(220);
    expect(["block", "inline-block", "flow-root"]).toContain(text.display);
    expect(text.overflow).toBe("hidden");
    expect(text.textOverflow).toBe("ellipsis");
    expect(text.clipped).toBe(true);
    expect(text.boxRight).toBeLessThanOrEqual(text.badgeRight);
  });
});
