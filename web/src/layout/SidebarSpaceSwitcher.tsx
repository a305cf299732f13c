import { useQueryClient } from "@tanstack/react-query";
import { RefreshCw } from "lucide-react";
import { formatErrorMessage } from "../api";
import { useAuthStore, useSpaceStore } from "../auth";
import { CustomSelect } from "../shared/components/CustomSelect";
import { roleLabel } from "../shared/format";
import { refreshSpaceOptions, useMakeCurrentSpaceDefault, useSpaceOptions } from "../spaces/spaceQueries";
import { isDefaultFlag, spaceOptions } from "./frameRules";
import type { PageId } from "../shared/navigation";
import { WindowToast } from "./Toast";
import { useTimedText } from "../shared/useTimedText";

export function SidebarSpaceSwitcher({ onPageChange }: { onPageChange: (page: PageId) => void }) {
  const queryClient = useQueryClient();
  const isLoggedIn = useAuthStore((state) => state.isLoggedIn);
  const currentSpaceId = useSpaceStore((state) => state.currentSpaceId);
  const currentSpaceName = useSpaceStore((state) => state.currentSpaceName);
  const role = useSpaceStore((state) => state.role);
  const [toast, setToast] = useTimedText(2400);
  const setDefault = useMakeCurrentSpaceDefault();
  const settingDefault = setDefault.isPending;

  const optionsQuery = useSpaceOptions(isLoggedIn);
  const spaces = isLoggedIn ? optionsQuery.data : undefined;
  const entry = spaces?.find((space) => space.spaceId === currentSpaceId);
  const isDefault = isDefaultFlag(entry?.isDefault);
  const options = spaceOptions(isLoggedIn, spaces, currentSpaceId, currentSpaceName);

  const choose = async (value: string) => {
    const spaceId = Number(value);
    if (!Number.isFinite(spaceId) || spaceId === 0 || spaceId === currentSpaceId) return;
    try {
      await useSpaceStore.getState().switchSpace(spaceId, queryClient);
    } catch (error) {
      setToast(formatErrorMessage(error));
    }
  };

  const makeDefault = async () => {
    if (!currentSpaceId || settingDefault) return;
    try {
      await setDefault.mutateAsync(currentSpaceId);
      setToast("已设为默认空间。");
    } catch (error) {
      setToast(formatErrorMessage(error));
    }
  };

  const refresh = async () => {
    try {
      await refreshSpaceOptions(queryClient);
    } catch (error) {
      setToast(formatErrorMessage(error));
    }
  };

  const fetching = optionsQuery.isFetching;

  return (
    <section className="space-box" aria-label="当前空间">
      <div className="space-box-head">
        <span>当前空间</span>
        {isLoggedIn && (
          <button
            type="button"
            className={`space-refresh-button${fetching ? " spinning" : ""}`}
            title="刷新空间列表"
            aria-label="刷新空间列表"
            disabled={fetching}
            onClick={() => void refresh()}
          >
            <RefreshCw size={14} aria-hidden />
          </button>
        )}
      </div>
      <CustomSelect
        value={isLoggedIn ? (currentSpaceId ? String(currentSpaceId) : "") : ""}
        options={options}
        onChange={(value) => void choose(value)}
        // A switch drops the cloud queue and the space's pages: moving through the open list
        // only marks a space, and only a choice (Enter or a click) switches.
        choiceOnly
        ariaLabel="切换空间"
        disabled={!isLoggedIn || optionsQuery.isLoading}
      />
      {isLoggedIn && (
        <div className="space-box-foot">
          <span className="role-chip">{roleLabel(role || entry?.role || "OWNER")}</span>
          {isDefault && <span className="default-chip">默认</span>}
          {!isDefault && currentSpaceId !== 0 && (
            <button type="button" className="space-link-button" disabled={settingDefault} onClick={() => void makeDefault()}>
              设默认
            </button>
          )}
          <button type="button" className="space-link-button push" onClick={() => onPageChange("spaces")}>
            管理空间
          </button>
        </div>
      )}
      <WindowToast className="app-toast" text={toast} onClose={() => setToast("")} />
    </section>
  );
}
