import { Dialog } from "./Dialog";

export interface JoinSpaceDialogProps {
  code: string;
  error: string;
  joining: boolean;
  onCode: (text: string) => void;
  onSubmit: () => void;
  onClose: () => void;
}

export function JoinSpaceDialog(props: JoinSpaceDialogProps) {
  return (
    <Dialog
      className="edit-song-dialog user-space-action-dialog"
      title="加入空间"
      text="输入别人发给你的邀请码，加入后会出现在空间列表里。"
      onClose={props.onClose}
      onSubmit={props.onSubmit}
    >
      <label className="dialog-field">
        邀请码
        <input value={props.code} autoFocus placeholder="输入邀请码" onChange={(event) => props.onCode(event.target.value)} />
      </label>
      {props.error && (
        <div className="form-error" role="alert">
          {props.error}
        </div>
      )}
      <div className="dialog-actions">
        <button type="button" className="ghost-button" onClick={props.onClose}>
          取消
        </button>
        <button type="submit" className="primary-button" disabled={props.joining}>
          {props.joining ? "加入中" : "加入"}
        </button>
      </div>
    </Dialog>
  );
}
