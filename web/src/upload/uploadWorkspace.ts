// The import workspace: choosing, initialising and scanning a materials folder, whose audio is
// added to the queue with its template data, and opening it in the file manager.
import { invokeCommand, isDesktopShell } from "../native";
import type { ImportWorkspaceScan, LocalAudioEntry } from "../native/types";
import { addUploadEntries } from "./uploadIntake";
import { templateErrorText } from "./uploadTextRules";
import { clearMessages, getUploadState as get, setUploadState as set, showFailure } from "./uploadStore";

async function workspaceAction(action: () => Promise<void>): Promise<void> {
  clearMessages();
  set({ workspaceBusy: true });
  const session = get().session;
  try {
    await action();
  } catch (failure) {
    if (get().session === session) showFailure(failure);
  } finally {
    if (get().session === session) set({ workspaceBusy: false });
  }
}

function takeScan(scan: ImportWorkspaceScan): void {
  set({ workspace: scan, workspaceDirectory: scan.directory });
}

export function chooseWorkspace(): Promise<void> {
  if (!isDesktopShell()) {
    clearMessages();
    set({ error: "资料包工作区需要在桌面客户端中使用。" });
    return Promise.resolve();
  }
  return workspaceAction(async () => {
    const session = get().session;
    const directory = await invokeCommand("select_import_workspace", {});
    if (!directory) return;
    const scan = await invokeCommand("scan_import_workspace", { directory });
    if (get().session !== session) return;
    takeScan(scan);
    set({ notice: scan.initialized ? "已识别资料包工作区。" : "已选择文件夹，可以初始化或补齐资料包结构。" });
  });
}

export function initializeWorkspace(): Promise<void> {
  const directory = get().workspace?.directory;
  if (!directory) return Promise.resolve();
  return workspaceAction(async () => {
    const session = get().session;
    const scan = await invokeCommand("initialize_import_workspace", { directory });
    if (get().session !== session) return;
    takeScan(scan);
    set({ notice: "资料包结构已初始化或补齐，不会覆盖已存在的 Excel 和文件。" });
  });
}

export function scanWorkspace(): Promise<void> {
  const directory = get().workspace?.directory;
  if (!directory) return Promise.resolve();
  return workspaceAction(async () => {
    const session = get().session;
    const scan = await invokeCommand("scan_import_workspace", { directory });
    if (get().session !== session) return;
    takeScan(scan);
    await addUploadEntries(scan.entries as LocalAudioEntry[], "package");
    if (get().session !== session) return;
    if (scan.templateErrors.length > 0) set({ error: templateErrorText(scan.templateErrors) });
    if (scan.entries.length === 0) set({ notice: "资料包里还没有扫描到支持的音频文件。" });
  });
}

export async function openWorkspaceFolder(): Promise<void> {
  const directory = get().workspace?.directory;
  if (!directory) return;
  set({ error: "" });
  try {
    await invokeCommand("open_path", { path: directory });
  } catch (failure) {
    showFailure(failure);
  }
}
