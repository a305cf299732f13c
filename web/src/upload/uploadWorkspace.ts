// The import workspace: choosing, initialising and scanning a materials folder, whose audio is
// added to the queue with its template data, and opening it in the file manager.
import { invokeCommand, isDesktopShell } from "../native";
import type { ImportWorkspaceScan, LocalAudioEntry } from "../native/types";
import { addUploadEntries } from "./uploadIntake";
import { templateErrorText } from "./uploadTextRules";
import { clearMessages, getUploadState as get, setUploadState as set, showFailure } from "./uploadStore";
import type { UploadPageState } from "./uploadState";

async function workspaceAction(upload: UploadPageState, action: () => Promise<void>): Promise<void> {
  clearMessages(upload);
  set(upload, { workspaceBusy: true });
  const session = get(upload).session;
  try {
    await action();
  } catch (failure) {
    if (get(upload).session === session) showFailure(upload, failure);
  } finally {
    if (get(upload).session === session) set(upload, { workspaceBusy: false });
  }
}

function takeScan(upload: UploadPageState, scan: ImportWorkspaceScan): void {
  set(upload, { workspace: scan, workspaceDirectory: scan.directory });
}

export function chooseWorkspace(upload: UploadPageState): Promise<void> {
  if (!isDesktopShell()) {
    clearMessages(upload);
    set(upload, { error: "资料包工作区需要在桌面客户端中使用。" });
    return Promise.resolve();
  }
  return workspaceAction(upload, async () => {
    const session = get(upload).session;
    const directory = await invokeCommand("select_import_workspace", {});
    if (!directory) return;
    const scan = await invokeCommand("scan_import_workspace", { directory });
    if (get(upload).session !== session) return;
    takeScan(upload, scan);
    set(upload, { notice: scan.initialized ? "已识别资料包工作区。" : "已选择文件夹，可以初始化或补齐资料包结构。" });
  });
}

export function initializeWorkspace(upload: UploadPageState): Promise<void> {
  const directory = get(upload).workspace?.directory;
  if (!directory) return Promise.resolve();
  return workspaceAction(upload, async () => {
    const session = get(upload).session;
    const scan = await invokeCommand("initialize_import_workspace", { directory });
    if (get(upload).session !== session) return;
    takeScan(upload, scan);
    set(upload, { notice: "资料包结构已初始化或补齐，不会覆盖已存在的 Excel 和文件。" });
  });
}

export function scanWorkspace(upload: UploadPageState): Promise<void> {
  const directory = get(upload).workspace?.directory;
  if (!directory) return Promise.resolve();
  return workspaceAction(upload, async () => {
    const session = get(upload).session;
    const scan = await invokeCommand("scan_import_workspace", { directory });
    if (get(upload).session !== session) return;
    takeScan(upload, scan);
    await addUploadEntries(upload, scan.entries as LocalAudioEntry[], "package");
    if (get(upload).session !== session) return;
    if (scan.templateErrors.length > 0) set(upload, { error: templateErrorText(scan.templateErrors) });
    if (scan.entries.length === 0) set(upload, { notice: "资料包里还没有扫描到支持的音频文件。" });
  });
}

export async function openWorkspaceFolder(upload: UploadPageState): Promise<void> {
  const directory = get(upload).workspace?.directory;
  if (!directory) return;
  set(upload, { error: "" });
  try {
    await invokeCommand("open_path", { path: directory });
  } catch (failure) {
    showFailure(upload, failure);
  }
}
