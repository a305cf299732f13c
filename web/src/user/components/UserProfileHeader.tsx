import { Crown, PenLine, RefreshCw, Users } from "lucide-react";
import type { UserCenterModel } from "../useUserCenterPage";

/** The avatar, the name with its edit button, the plan and space badges, and the refresh button. */
export function UserProfileHeader({ model }: { model: UserCenterModel }) {
  const { name, initial, picture, pictureFailedFor, setPictureFailedFor, storeSpaceName, busy } = model;
  const me = model.lists.me;
  return (
    <header className="user-profile-header">
      <div className="user-center-avatar" role="img" aria-label={`${name}的头像`}>
        {initial}
        {picture && pictureFailedFor !== picture && <img src={picture} alt="" onError={() => setPictureFailedFor(picture)} />}
      </div>
      <div className="user-profile-main">
        <div className="user-name-row">
          <h1 title={name}>{name}</h1>
          <button type="button" className="icon-button" aria-label="修改个人信息" title="修改个人信息" onClick={model.editing.openDialog}>
            <PenLine size={16} />
          </button>
        </div>
        <div className="user-profile-badges">
          <span title={me.data?.planLevel || "FREE"}>
            <Crown size={13} />
            <span className="user-badge-text">{me.data?.planLevel || "FREE"}</span>
          </span>
          <span title={me.data?.spaceName || storeSpaceName || "-"}>
            <Users size={13} />
            <span className="user-badge-text">{me.data?.spaceName || storeSpaceName || "-"}</span>
          </span>
        </div>
      </div>
      <button type="button" className="ghost-button user-profile-refresh" disabled={busy} onClick={model.refresh}>
        <RefreshCw size={15} />
        {busy ? "刷新中" : "刷新"}
      </button>
    </header>
  );
}
