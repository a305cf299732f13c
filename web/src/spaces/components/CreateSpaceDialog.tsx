import { CapacityPresets, CapacitySummary } from "./CapacityPresets";
import { Dialog } from "./Dialog";
import { formatGigabytes, newSpacePresets, type NewSpaceCapacity } from "../capacityRules";

export interface CreateSpaceDialogProps {
  name: string;
  capacityText: string;
  capacity: NewSpaceCapacity | null;
  error: string;
  creating: boolean;
  onName: (text: string) => void;
  onCapacity: (text: string) => void;
  onSubmit: () => void;
  onClose: () => void;
}

export function CreateSpaceDialog(props: CreateSpaceDialogProps) {
  const { capacity } = props;
  return (
    <Dialog
      className="edit-song-dialog user-space-action-dialog"
      title="新建空间"
      text="创建一个新的音乐空间。若已有空间只是限额占满但实际未用满，系统会自动从空闲额度中分配。"
      onClose={props.onClose}
      onSubmit={props.onSubmit}
    >
      <label className="dialog-field">
        空间名称
        <input value={props.name} maxLength={60} placeholder="例如：家庭音乐空间" onChange={(event) => props.onName(event.target.value)} />
      </label>
      <label className="dialog-field">
        初始容量（GB）
        <input value={props.capacityText} inputMode="decimal" placeholder="5" onChange={(event) => props.onCapacity(event.target.value)} />
      </label>
      {capacity && (
        <CapacitySummary
          boxes={[
            ["账号总容量", formatGigabytes(capacity.planStorageLimit)],
            ["已分配上限", formatGigabytes(capacity.allocatedLimit)],
            ["实际已使用", formatGigabytes(capacity.usedStorage)],
            ["最多可新分配", formatGigabytes(capacity.maxNewSpaceLimit)],
          ]}
        />
      )}
      <CapacityPresets presets={newSpacePresets(capacity)} onPick={props.onCapacity} />
      <p className="space-dialog-note">
        初始容量是这个空间的上传上限，不代表真实已经占用；如果已有空间限额占满但实际没用满，创建时会自动从空闲限额里挪出。
      </p>
      {props.error && (
        <div className="form-error" role="alert">
          {props.error}
        </div>
      )}
      <div className="dialog-actions">
        <button type="button" className="ghost-button" onClick={props.onClose}>
          取消
        </button>
        <button type="submit" className="primary-button" disabled={props.creating}>
          {props.creating ? "创建中" : "创建"}
        </button>
      </div>
    </Dialog>
  );
}
