import { useRef, useState, type ChangeEvent } from "react";
import { ImagePlus } from "lucide-react";
import { ModalFrame } from "../../shared/components/ModalFrame";
import { NICKNAME_MAX_LENGTH } from "../userCenterRules";

export interface ProfileDialogProps {
  nickname: string;
  initial: string;
  picture: string;
  saving: boolean;
  uploading: boolean;
  onSave: (nickname: string) => void;
  onAvatar: (file: File) => void;
  onClose: () => void;
}

export function ProfileDialog({ nickname, initial, picture, saving, uploading, onSave, onAvatar, onClose }: ProfileDialogProps) {
  const [text, setText] = useState(nickname);
  const [shownFor, setShownFor] = useState(nickname);
  // A new profile reply fills the field too.
  if (shownFor !== nickname) {
    setShownFor(nickname);
    setText(nickname);
  }
  const fileInput = useRef<HTMLInputElement>(null);
  // A picture that failed to load is hidden so the initial shows; a new picture is tried again.
  const [failedPicture, setFailedPicture] = useState("");

  const chooseFile = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = "";
    if (file && !uploading) onAvatar(file);
  };

  return (
    <ModalFrame
      backdropClassName="modal-backdrop"
      className="edit-song-dialog user-profile-dialog"
      headClassName="dialog-head dialog-head-row"
      title="修改个人信息"
      text="更换头像或修改昵称，保存后会同步到顶部用户信息。"
      closeClassName="dialog-close"
      onClose={onClose}
      insidePress="target"
      onSubmit={() => onSave(text)}
      nativeValidation
    >
      <div className="user-avatar-editor">
        <button type="button" disabled={uploading} aria-label="更换头像" onClick={() => fileInput.current?.click()}>
          {initial}
          {picture && picture !== failedPicture && <img key={picture} src={picture} alt="" onError={() => setFailedPicture(picture)} />}
        </button>
        <span>
          <ImagePlus size={15} />
          {uploading ? "上传中" : "更换头像"}
        </span>
        <input ref={fileInput} type="file" accept="image/*" onChange={chooseFile} />
      </div>
      <label className="dialog-field">
        昵称
        <input value={text} maxLength={NICKNAME_MAX_LENGTH} placeholder="设置一个昵称" onChange={(event) => setText(event.target.value)} />
      </label>
      <div className="dialog-actions">
        <button type="submit" className="primary-button" disabled={saving}>
          {saving ? "保存中..." : "保存"}
        </button>
        <button type="button" className="ghost-button" onClick={onClose}>
          取消
        </button>
      </div>
    </ModalFrame>
  );
}
