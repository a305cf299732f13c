// The playlist dialog (create, or edit with a cover) and the delete confirmation.
import { useEffect, useState, type FormEvent } from "react";
import type { Playlist } from "../../api";
import { DialogFrame } from "../../auth/components/DialogFrame";
import { PlaylistCover } from "./PlaylistCover";

export interface PlaylistFormValues {
  name: string;
  description: string;
  cover: File | null;
}

export function PlaylistDialog({
  editing,
  busy,
  failure,
  onFailure,
  onClose,
  onSubmit,
}: {
  editing: Playlist | null;
  busy: boolean;
  failure: string;
  onFailure: (text: string) => void;
  onClose: () => void;
  onSubmit: (values: PlaylistFormValues) => void;
}) {
  const [name, setName] = useState(editing?.name ?? "");
  const [description, setDescription] = useState(editing?.description ?? "");
  const [cover, setCover] = useState<File | null>(null);
  const [preview, setPreview] = useState("");

  // One preview address at a time; the last one goes with the dialog.
  useEffect(() => {
    if (!cover) return;
    const url = URL.createObjectURL(cover);
    setPreview(url);
    return () => URL.revokeObjectURL(url);
  }, [cover]);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!name.trim()) {
      onFailure("请输入歌单名称。");
      return;
    }
    onSubmit({ name, description, cover });
  };

  return (
    <DialogFrame
      titleId="playlist-dialog-title"
      title={editing ? "编辑歌单" : "新建歌单"}
      explanation={editing ? "修改歌单名称、描述和封面。" : "创建一个当前空间维度下的歌单。"}
      closable
      onClose={onClose}
      className="playlist-dialog"
    >
      <form className="stack-form" onSubmit={submit}>
        {editing && (
          <div className="playlist-cover-editor">
            <PlaylistCover playlist={editing} preview={cover ? preview : undefined} />
            <div>
              <label className="ghost-button playlist-cover-button">
                更换封面
                <input type="file" accept="image/*" hidden onChange={(event) => setCover(event.target.files?.[0] ?? null)} />
              </label>
              <small>不上传封面时，默认使用歌单第一首歌的专辑封面。</small>
              {cover && <small className="playlist-cover-name">{cover.name}</small>}
            </div>
          </div>
        )}
        <label className="dialog-field">
          歌单名称
          <input
            value={name}
            placeholder="例如：夜间通勤"
            onChange={(event) => {
              setName(event.target.value);
              onFailure("");
            }}
          />
        </label>
        <label className="dialog-field">
          歌单描述
          <input
            value={description}
            placeholder="可选"
            onChange={(event) => {
              setDescription(event.target.value);
              onFailure("");
            }}
          />
        </label>
        {failure && (
          <div className="error-panel compact-panel" role="alert">
            {failure}
          </div>
        )}
        <div className="dialog-actions compact-actions">
          <button type="button" className="ghost-button" onClick={onClose}>
            取消
          </button>
          <button type="submit" className="primary-button" disabled={busy}>
            {busy ? "保存中..." : editing ? "保存歌单" : "创建歌单"}
          </button>
        </div>
      </form>
    </DialogFrame>
  );
}

export function DeletePlaylistDialog({
  playlist,
  busy,
  failure,
  onClose,
  onConfirm,
}: {
  playlist: Playlist;
  busy: boolean;
  failure: string;
  onClose: () => void;
  onConfirm: () => void;
}) {
  return (
    <DialogFrame
      titleId="delete-playlist-title"
      title="删除歌单"
      explanation={`确定删除「${playlist.name}」吗？歌单内歌曲不会被删除。`}
      closable={!busy}
      onClose={onClose}
    >
      <form
        className="stack-form"
        onSubmit={(event) => {
          event.preventDefault();
          onConfirm();
        }}
      >
        {failure && (
          <div className="error-panel compact-panel" role="alert">
            {failure}
          </div>
        )}
        <div className="dialog-actions">
          <button type="button" className="ghost-button" disabled={busy} onClick={onClose}>
            取消
          </button>
          <button type="submit" className="danger-inline" disabled={busy}>
            {busy ? "删除中..." : "确认删除"}
          </button>
        </div>
      </form>
    </DialogFrame>
  );
}
