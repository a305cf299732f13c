// The dialogs that act on one song or one catalogue record: rename, edit, delete, report,
// add to a playlist.
import { useState, type FormEvent } from "react";
import { formatErrorMessage, type Album, type Playlist, type Singer, type Song } from "../../api";
import { CustomSelect } from "../../shared/components/CustomSelect";
import { useAddSongToPlaylist, useCreateReport, useDeleteRecord, useEditSong, useRenameSong, PartlySavedError } from "./catalogueMutations";
import { DialogActions, DialogFailure, DialogFrame } from "../../auth/components/DialogFrame";
import { closeLibraryDialog, useDialogBusy, useDialogFailure, useLibraryDialogStore } from "./libraryDialogStore";
import {
  AUDIO_ACCEPT,
  canRename,
  chosenPlaylistId,
  deleteTexts,
  fileReplaceFailure,
  playlistChoice,
  LYRIC_ACCEPT,
  reportFailure,
  REPORT_DESCRIPTION_LIMIT,
  REPORT_REASONS,
  REPORT_TYPE_LABELS,
  shownChoice,
  songEditBody,
  songEditFormOf,
  type DeleteType,
  type ReportTarget,
  type SongEditForm,
} from "./songDialogRules";

export interface DialogNoticeProps {
  onNotice: (text: string) => void;
  /** Shows on the page the failure of a request whose dialog has been closed. */
  onLateFailure: (text: string) => void;
}

/**
 * One request of the open dialog: closes it when `work` succeeds, shows the failure text in it
 * otherwise, or on the page when the dialog that started the request is no longer open.
 */
async function runRequest(
  work: () => Promise<void>,
  onLateFailure: (text: string) => void,
  failureText: (error: unknown) => string = formatErrorMessage,
) {
  const ticket = useLibraryDialogStore.getState().begin();
  try {
    await work();
    ticket.close();
  } catch (error) {
    const text = failureText(error);
    if (!ticket.fail(text)) onLateFailure(text);
  } finally {
    ticket.end();
  }
}
const validationFailure = (text: string) => useLibraryDialogStore.getState().setFailure(text);

export function RenameSongDialog({ song, onNotice, onLateFailure }: { song: Song } & DialogNoticeProps) {
  const [name, setName] = useState(song.title ?? "");
  const busy = useDialogBusy();
  const failure = useDialogFailure();
  const rename = useRenameSong();

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!canRename(song, name)) return;
    const newName = name.trim();
    onNotice("");
    await runRequest(async () => {
      await rename.mutateAsync({ song, name: newName });
      onNotice(`已重命名为「${newName}」`);
    }, onLateFailure);
  };

  return (
    <DialogFrame
      titleId="rename-song-title"
      title="重命名歌曲"
      explanation="只修改歌曲在当前空间内显示的名称，不会替换音频文件。"
      closable={!busy}
      onClose={closeLibraryDialog}
    >
      <form className="stack-form" onSubmit={submit}>
        <label className="dialog-field">
          歌曲名称
          <input autoFocus value={name} onChange={(event) => setName(event.target.value)} />
        </label>
        <DialogFailure text={failure} />
        <DialogActions
          compact
          closable={!busy}
          onCancel={closeLibraryDialog}
          submitLabel={busy ? "保存中..." : "保存名称"}
          submitDisabled={busy || !canRename(song, name)}
        />
      </form>
    </DialogFrame>
  );
}

function FileField({
  label,
  accept,
  file,
  keepText,
  onChoose,
}: {
  label: string;
  accept: string;
  file: File | null;
  keepText: string;
  onChoose: (file: File | null) => void;
}) {
  return (
    <label className="dialog-field dialog-form-wide file-replace-field">
      {label}
      <input type="file" accept={accept} onChange={(event) => onChoose(event.target.files?.[0] ?? null)} />
      <small>{file ? `已选择：${file.name}` : keepText}</small>
    </label>
  );
}

export function EditSongDialog({
  song,
  singers,
  albums,
  onNotice,
  onLateFailure,
}: { song: Song; singers: Singer[]; albums: Album[] } & DialogNoticeProps) {
  const [form, setForm] = useState<SongEditForm>(() => songEditFormOf(song));
  const [audioFile, setAudioFile] = useState<File | null>(null);
  const [lyricFile, setLyricFile] = useState<File | null>(null);
  const busy = useDialogBusy();
  const failure = useDialogFailure();
  const edit = useEditSong();

  const singerOptions = [{ value: "", label: "保持不变" }, ...singers.map((s) => ({ value: String(s.id), label: s.name }))];
  const albumOptions = [{ value: "", label: "保持不变" }, ...albums.map((a) => ({ value: String(a.id), label: a.title }))];
  const field = (key: keyof SongEditForm) => (value: string) => setForm((f) => ({ ...f, [key]: value }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const id = form.id;
    if (id === undefined) return;
    const body = songEditBody(form);
    if (!body.ok) {
      validationFailure(body.failure);
      return;
    }
    onNotice("");
    await runRequest(
      async () => {
        await edit.mutateAsync({ id, body: body.value, audioFile, lyricFile });
        onNotice("歌曲信息已更新");
      },
      onLateFailure,
      (error) => (error instanceof PartlySavedError ? fileReplaceFailure(formatErrorMessage(error.reason)) : formatErrorMessage(error)),
    );
  };

  return (
    <DialogFrame
      titleId="edit-song-title"
      title="编辑歌曲"
      explanation="可以修改歌曲资料，也可以单独替换音频或歌词文件。"
      closable
      onClose={closeLibraryDialog}
    >
      <form className="stack-form dialog-form-grid" onSubmit={submit}>
        <label className="dialog-field dialog-form-wide">
          歌曲名称
          <input value={form.title} onChange={(event) => field("title")(event.target.value)} />
        </label>
        <div className="dialog-field">
          歌手
          <CustomSelect
            ariaLabel="歌曲歌手"
            value={shownChoice(form.singerId, singerOptions)}
            options={singerOptions}
            onChange={field("singerId")}
          />
        </div>
        <div className="dialog-field">
          专辑
          <CustomSelect
            ariaLabel="歌曲专辑"
            value={shownChoice(form.albumId, albumOptions)}
            options={albumOptions}
            onChange={field("albumId")}
          />
        </div>
        <label className="dialog-field">
          风格
          <input value={form.genre} onChange={(event) => field("genre")(event.target.value)} />
        </label>
        <label className="dialog-field">
          语种
          <input value={form.language} onChange={(event) => field("language")(event.target.value)} />
        </label>
        <FileField
          label="替换音乐文件（可选）"
          accept={AUDIO_ACCEPT}
          file={audioFile}
          keepText="不选择则保留当前音频"
          onChoose={setAudioFile}
        />
        <FileField
          label="替换歌词文件（可选）"
          accept={LYRIC_ACCEPT}
          file={lyricFile}
          keepText="不选择则保留当前歌词"
          onChoose={setLyricFile}
        />
        <DialogFailure text={failure} wide />
        <DialogActions wide closable onCancel={closeLibraryDialog} submitLabel={busy ? "保存中..." : "保存歌曲"} submitDisabled={busy} />
      </form>
    </DialogFrame>
  );
}

export function DeleteRecordDialog({
  target,
  onNotice,
  onLateFailure,
}: { target: { type: DeleteType; id: number; name: string } } & DialogNoticeProps) {
  const busy = useDialogBusy();
  const failure = useDialogFailure();
  const remove = useDeleteRecord();
  const texts = deleteTexts(target.type, target.name);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    onNotice("");
    await runRequest(async () => {
      await remove.mutateAsync({ type: target.type, id: target.id });
      onNotice(texts.notice);
    }, onLateFailure);
  };

  return (
    <DialogFrame
      titleId="delete-library-title"
      title={texts.heading}
      explanation={texts.explanation}
      closable={!busy}
      onClose={closeLibraryDialog}
      className="library-edit-dialog"
    >
      <form className="stack-form" onSubmit={submit}>
        <DialogFailure text={failure} />
        <DialogActions
          closable={!busy}
          onCancel={closeLibraryDialog}
          danger
          submitLabel={busy ? "删除中..." : "确认删除"}
          submitDisabled={busy}
        />
      </form>
    </DialogFrame>
  );
}

export function ReportDialog({ target, onNotice, onLateFailure }: { target: ReportTarget } & DialogNoticeProps) {
  const [reason, setReason] = useState<string>("COPYRIGHT");
  const [description, setDescription] = useState("");
  const busy = useDialogBusy();
  const failure = useDialogFailure();
  const report = useCreateReport();

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const refused = reportFailure(reason, description);
    if (refused) {
      validationFailure(refused);
      return;
    }
    await runRequest(async () => {
      await report.mutateAsync({
        targetType: target.type,
        targetId: target.id,
        targetName: target.name,
        reason,
        description: description.trim(),
      });
      onNotice("举报已提交，我们会保留线索并进入人工处理。");
    }, onLateFailure);
  };

  return (
    <DialogFrame
      titleId="report-title"
      title="举报内容"
      explanation={`${target.name} · ${REPORT_TYPE_LABELS[String(target.type)] ?? ""}`}
      closable
      onClose={closeLibraryDialog}
      className="report-dialog"
    >
      <form className="stack-form" onSubmit={submit}>
        <div className="report-reason-grid" role="radiogroup" aria-label="举报原因">
          {REPORT_REASONS.map((r) => (
            <button
              key={r.value}
              type="button"
              role="radio"
              aria-checked={reason === r.value}
              className={`report-reason${reason === r.value ? " active" : ""}`}
              onClick={() => setReason(r.value)}
            >
              <strong>{r.label}</strong>
              <small>{r.description}</small>
            </button>
          ))}
        </div>
        <label className="dialog-field">
          补充说明
          <textarea
            value={description}
            maxLength={REPORT_DESCRIPTION_LIMIT}
            placeholder="可以补充侵权线索、原因或希望平台处理的方式。"
            onChange={(event) => setDescription(event.target.value.slice(0, REPORT_DESCRIPTION_LIMIT))}
          />
        </label>
        <div className="report-policy-note">举报会记录当前空间、举报对象和提交人。管理员会根据这些线索进行下架、驳回或进一步核查。</div>
        <DialogFailure text={failure} />
        <DialogActions compact closable onCancel={closeLibraryDialog} submitLabel={busy ? "提交中..." : "提交举报"} submitDisabled={busy} />
      </form>
    </DialogFrame>
  );
}

export function AddToPlaylistDialog({
  song,
  playlists,
  onNotice,
  onLateFailure,
}: { song: Song; playlists: Playlist[] } & DialogNoticeProps) {
  const [picked, setPicked] = useState<string | null>(null);
  const choice = playlistChoice(picked, playlists);
  const busy = useDialogBusy();
  const failure = useDialogFailure();
  const add = useAddSongToPlaylist();
  const options = [{ value: "", label: "请选择" }, ...playlists.map((p) => ({ value: String(p.id), label: p.name }))];

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (typeof song.id !== "number") return;
    const playlistId = chosenPlaylistId(choice);
    if (playlistId === null) {
      validationFailure("请先选择一个歌单");
      return;
    }
    onNotice("");
    await runRequest(async () => {
      await add.mutateAsync({ playlistId, songId: song.id });
      onNotice(`已将「${song.title ?? ""}」加入歌单`);
    }, onLateFailure);
  };

  return (
    <DialogFrame
      titleId="add-playlist-title"
      title="加入歌单"
      explanation={`将「${song.title ?? ""}」加入当前空间的歌单。`}
      closable
      onClose={closeLibraryDialog}
    >
      <form className="stack-form" onSubmit={submit}>
        <div className="dialog-field">
          选择歌单
          <CustomSelect ariaLabel="选择歌单" value={choice} options={options} onChange={setPicked} />
        </div>
        {playlists.length === 0 && <div className="muted-block">当前空间还没有歌单，请先到“我的音乐”中新建歌单。</div>}
        <DialogFailure text={failure} />
        <DialogActions
          compact
          closable
          onCancel={closeLibraryDialog}
          submitLabel={busy ? "加入中..." : "加入歌单"}
          submitDisabled={busy || playlists.length === 0}
        />
      </form>
    </DialogFrame>
  );
}
