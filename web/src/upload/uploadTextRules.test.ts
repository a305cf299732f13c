import { describe, expect, it } from "vitest";
import {
  noticeIsWarning,
  precheckLabel,
  progressPercent,
  progressText,
  runSummary,
  templateErrorText,
  uploadStatusLabel,
  workspaceMissingText,
} from "./uploadTextRules";

describe("labels", () => {
  it.each([
    [undefined, "待上传"],
    [{ allowed: true }, "可上传"],
    [{ allowed: false, requiredPlanLevel: "VIP" }, "需要 VIP"],
    [{ allowed: false }, "需处理"],
  ] as const)("precheck %j reads %s", (precheck, label) => expect(precheckLabel(precheck as never)).toBe(label));

  it.each([
    ["conflict", "待处理"],
    ["skipped", "已跳过"],
    ["uploading", "上传中"],
    ["uploaded", "已上传"],
    ["failed", "上传失败"],
  ] as const)("status %s reads %s", (status, label) => expect(uploadStatusLabel({ status })).toBe(label));
});

describe("the run's texts", () => {
  it.each([
    ["finished", { total: 3, completed: 3, success: 2, failed: 1 }, "正式上传完成：成功 2 首，失败 1 首。"],
    ["paused", { total: 10, completed: 3, success: 3, failed: 0 }, "上传已暂停：本轮完成 3/10，可以继续上传剩余项目。"],
    ["cancelled", { total: 10, completed: 2, success: 1, failed: 1 }, "上传已取消：本轮成功 1 首，失败 1 首，剩余项目仍保留在队列。"],
  ] as const)("summary after %s", (end, progress, text) => expect(runSummary(end, progress)).toBe(text));

  it("progress reads completed/total with counts and a whole percent", () => {
    const p = { total: 3, completed: 1, success: 1, failed: 0 };
    expect(progressText(p)).toBe("1/3，成功 1，失败 0");
    expect(progressPercent(p)).toBe(33);
    expect(progressPercent({ total: 0, completed: 0, success: 0, failed: 0 })).toBe(0);
  });

  it.each([
    ["正式上传完成：成功 3 首，失败 0 首。", 0, false],
    ["正式上传完成：成功 2 首，失败 1 首。", 1, true],
    ["上传已暂停：本轮完成 1/3，可以继续上传剩余项目。", 0, true],
    ["正在取消，等待当前上传中的歌曲完成...", 0, true],
    ["失败项已清空。", 0, true],
    ["已加入 2 个音频文件。", 0, false],
    ["已加入 2 个音频文件。", 2, true],
  ])("notice %s with %d failed warns: %s", (notice, failed, warns) => {
    expect(noticeIsWarning(notice, { total: 3, completed: 3, success: 3 - failed, failed })).toBe(warns);
  });

  it("workspace texts", () => {
    expect(workspaceMissingText({ hasExcel: true, missingDirs: [] })).toBe("");
    expect(workspaceMissingText({ hasExcel: false, missingDirs: ["songs", "lyrics"] })).toBe(
      "这个目录还不是完整资料包。缺少： 歌手/专辑/歌曲 CSV 模板 songs / lyrics。可以点击“初始化/补齐结构”。",
    );
    expect(templateErrorText(["a", "b", "c", "d"])).toBe("资料模板有 4 个问题：a；b；c");
  });
});
