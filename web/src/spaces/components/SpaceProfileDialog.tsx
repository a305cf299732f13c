import { useRef } from "react";
import { ImagePlus } from "lucide-react";
import type { Space } from "../../api";
import { Dialog } from "./Dialog";
import { SpaceCover } from "./SpaceCover";
import type { SpaceDetailModel } from "../useSpaceDetailPage";

export function SpaceProfileDialog({ space, profile }: { space: Space; profile: SpaceDetailModel["profile"] }) {
  const chooser = useRef<HTMLInputElement>(null);
  return (
    <Dialog
      spaceBound
      className="edit-song-dialog space-profile-dialog"
      title="编辑空间资料"
      text="修改空间名称和封面，空间成员会看到新的资料。"
      onClose={profile.close}
      onSubmit={() => void profile.rename()}
    >
      <div className="space-profile-body">
        <button type="button" className="space-cover-preview" disabled={profile.uploading} onClick={() => chooser.current?.click()}>
          <SpaceCover space={space} cacheBust={profile.cacheBust} className="space-profile-cover" />
          <span className="space-profile-badge">
            <ImagePlus size={14} aria-hidden />
            {profile.uploading ? "上传中" : "更换封面"}
          </span>
        </button>
        <input
          ref={chooser}
          type="file"
          accept="image/*"
          hidden
          data-testid="space-cover-input"
          onChange={(event) => {
            const file = event.target.files?.[0];
            // Emptied so that the same file can be chosen again.
            event.target.value = "";
            void profile.uploadCover(file);
          }}
        />
        <label className="dialog-field">
          空间名称
          <input value={profile.name} maxLength={60} placeholder="输入空间名称" onChange={(event) => profile.setName(event.target.value)} />
        </label>
      </div>
      <div className="dialog-actions">
        <button type="button" className="ghost-button" onClick={profile.close}>
          取消
        </button>
        <button type="submit" className="primary-button" disabled={profile.renaming}>
          {profile.renaming ? "保存中" : "保存"}
        </button>
      </div>
    </Dialog>
  );
}
